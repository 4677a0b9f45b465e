/*
 * Replays the kept history as record entries, oldest first, giving each the Com port in force at
 * that point. Exact events pass straight through, while slots are gathered per 30-second index and
 * written as a group, since their order and port depend on one another. `Save()` hands this walk
 * to `RecordSave::Save` as its source of entries.
 */
#include "app/board/historyrecord.h"

#include "app/board/history.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace HistoryRecord {

namespace {

using Kind = BoardEvent::Kind;

BoardEvent eventOf(const HistorySlot &slot)
{
    BoardEvent event;
    event.time = slot.end;
    const int lane = int(slot.lane);
    if (slot.lane == HistoryLane::Port) {
        // The lane's last value picks the word, so a port that closed and opened again within the
        // slot is written as connected.
        event.kind = slot.last == History::PortOpen ? Kind::Connected
            : slot.last == History::PortGone        ? Kind::Gone
                                                    : Kind::Disconnected;
        event.number = quint8(slot.port);
    } else if (lane <= int(HistoryLane::Relay4)) {
        event.kind = Kind::Relay;
        event.number = quint8(lane - int(HistoryLane::Relay1) + 1);
        event.value = qint16(slot.last);
    } else if (lane <= int(HistoryLane::Input4)) {
        event.kind = Kind::Input;
        event.number = quint8(lane - int(HistoryLane::Input1) + 1);
        event.value = qint16(slot.last);
    } else {
        event.kind = Kind::Temperature;
        event.value = qint16(slot.last);
    }
    return event;
}

} // namespace

void Visit(const History &history, const RecordSave::Emit &emit)
{
    // Carried from line to line: a report has no port of its own, so it takes that of the latest
    // port event.
    short port = 0;
    const auto write = [&](const BoardEvent &event) {
        if (!event.isReport())
            port = short(event.number);
        emit(RecordEntry { event, port });
    };
    // The slots of one 30-second slot, gathered until the next one starts.
    std::vector<HistorySlot> slots;
    qint64 slotIndex = std::numeric_limits<qint64>::min();
    // Finds the port before writing anything, because a lane's line may sort ahead of the port's
    // own line and must still name that port.
    const auto writeSlots = [&] {
        // The reports of a slot came through that slot's port.
        for (const HistorySlot &slot : slots) {
            if (slot.lane == HistoryLane::Port)
                port = short(slot.port);
        }
        // Stable: on a tie the port's slot, which the history gives first,
        // stays first.
        std::stable_sort(
            slots.begin(), slots.end(), [](const HistorySlot &a, const HistorySlot &b) {
                // With a relay's last change at 61,000 and the port closed at 70,000, the relay's
                // line goes first. The other way round, reading back would give the relay a value
                // after the gap.
                return a.end.steadyMs < b.end.steadyMs;
            });
        for (const HistorySlot &slot : slots)
            write(eventOf(slot));
        slots.clear();
    };
    history.visitKept(
        [&](const BoardEvent &event) {
            // The first exact event ends the slots, so the last group has to go out ahead of it.
            if (!slots.empty())
                writeSlots();
            write(event);
        },
        [&](const HistorySlot &slot) {
            const qint64 index = slot.start.steadyMs / History::SlotMs;
            if (index != slotIndex && !slots.empty())
                writeSlots();
            slotIndex = index;
            slots.push_back(slot);
        });
    // Writes the last group when no exact event followed it; otherwise there is nothing left to
    // write.
    writeSlots();
}

void Save(const QString &path, const History &history)
{
    RecordSave::Save(path, [&history](const RecordSave::Emit &emit) { Visit(history, emit); });
}

} // namespace HistoryRecord
