#pragma once

#include "app/board/boardevent.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The lines of the board's history: one for each relay, input and the
// temperature, and one for the port.
enum class HistoryLane : quint8 {
    Relay1,
    Relay2,
    Relay3,
    Relay4,
    Input1,
    Input2,
    Input3,
    Input4,
    Temperature,
    Port,
};

// What one lane did in one time slot of the summarised past: the values it
// took (lowest, highest, the last one) and how many changes it saw, from the
// first of them (`start`) to the last (`end`). The port lane's values are
// `History::PortClosed`, `PortGone` and `PortOpen`, and its `port` is the Com
// number of its last event (0 for the other lanes).
struct HistorySlot {
    HistoryLane lane = HistoryLane::Temperature;
    BoardTime start;
    BoardTime end;
    int lowest = 0;
    int highest = 0;
    int last = 0;
    quint32 count = 0;
    int port = 0;
};

// What the panel keeps of the board over time. It keeps changes only: a
// report that repeats what its lane already holds adds nothing. Every change
// of the last hour is kept exactly; older ones are summarised per lane in
// slots of `SlotMs`, and a slot that ended more than `KeptMs` ago is
// dropped. "Now" is the newest event's time, so a record read from a file
// ages as the live board does.
//
// A port that closes or whose device goes leaves every lane without a value
// until the board reports it again: a gap, never "off".
//
// Order is that of `steadyMs` (CLOCK_BOOTTIME, which neither steps nor stops
// in a suspend): an event stamped earlier than the one before it is taken at
// the earlier one's steady time, its wall time kept as it was stamped. So a
// clock set back or forward changes no order; it shows only in `wallMs`.
//
// Memory is bounded whatever arrives: slots are at most one per lane and
// slot over the kept span, and beyond `MaxExact` exact events (more than an
// hour of the fastest the board can report) the oldest are summarised early.
class History {
public:
    static constexpr qint64 ExactMs = 60 * 60 * 1000;
    static constexpr qint64 KeptMs = 7 * 24 * ExactMs;
    static constexpr qint64 SlotMs = 30 * 1000;
    static constexpr std::size_t MaxExact = 600000;
    static constexpr int LaneCount = 10;
    static constexpr int PortClosed = 0;
    static constexpr int PortGone = 1;
    static constexpr int PortOpen = 2;

    History();
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    void add(const BoardEvent &event);

    // Oldest first: the slots, then the exact events. Every slot starts
    // before the exact events that follow it.
    void forEachKept(const std::function<void(const BoardEvent &)> &exact,
        const std::function<void(const HistorySlot &)> &summary) const;
    // The same walk for callers that draw from it every frame: the
    // visitors are called directly, without a std::function between.
    template <typename Exact, typename Summary>
    void visitKept(Exact &&exact, Summary &&summary) const;

    bool isEmpty() const { return m_exactCount == 0 && m_slots.empty() && !m_openCount; }
    // The newest event's time as kept (its steady time never below an
    // earlier event's); nullopt before the first.
    std::optional<BoardTime> newest() const { return m_newest; }
    // The start of the oldest thing kept; nullopt while nothing is.
    std::optional<BoardTime> oldest() const;
    std::size_t exactCount() const { return m_exactCount; }
    std::size_t slotCount() const { return m_slots.size() + m_openCount; }
    // What the history holds in memory, its containers' own overhead included.
    std::size_t memoryBytes() const;

    // The lane an event belongs to, and the value it gives that lane.
    static HistoryLane laneOf(const BoardEvent &event);
    static int valueOf(const BoardEvent &event);

private:
    // An exact event, its times relative to its chunk's.
    struct Exact {
        quint32 steadyDelta;
        qint32 offsetDelta;
        quint8 kind;
        quint8 number;
        quint8 value;
    };
    struct Chunk {
        qint64 baseSteady;
        qint64 baseOffset;
        std::size_t begin = 0;
        std::vector<Exact> records;
    };
    // A slot as kept: times as steady start and wall offsets, deltas after.
    struct Slot {
        qint64 startSteady;
        qint64 startWall;
        qint32 endSteadyDelta;
        qint32 endWallDelta;
        quint32 count;
        // Two halves of one byte, so that a slot stays 32 bytes: the lane,
        // and the Com number of the port lane's last event.
        quint8 lane : 4;
        quint8 port : 4;
        quint8 lowest;
        quint8 highest;
        quint8 last;
    };
    static_assert(sizeof(Slot) == 32, "a week of slots is most of the history's memory");
    static constexpr std::size_t ChunkSize = 4096;

    void keepExact(const BoardEvent &event);
    void ageExact();
    void summarise(const BoardEvent &event);
    void closeOpenSlots();
    void dropOldSlots();
    static BoardEvent eventOf(const Chunk &chunk, const Exact &record);
    static HistorySlot slotOf(const Slot &slot);

    std::deque<Chunk> m_chunks;
    std::size_t m_exactCount = 0;
    std::deque<Slot> m_slots;
    // The slots of the slot now being summarised, one per lane at most.
    std::array<std::optional<Slot>, LaneCount> m_open;
    int m_openCount = 0;
    qint64 m_openIndex = 0;
    // What each lane holds now; -1: no value (not yet reported, or a gap).
    std::array<int, LaneCount> m_value;
    std::optional<BoardTime> m_newest;
};

template <typename ExactVisitor, typename SummaryVisitor>
void History::visitKept(ExactVisitor &&exact, SummaryVisitor &&summary) const
{
    for (const Slot &slot : m_slots)
        summary(slotOf(slot));
    const int port = int(HistoryLane::Port);
    if (m_open[port])
        summary(slotOf(*m_open[port]));
    for (int lane = 0; lane < port; ++lane) {
        if (m_open[lane])
            summary(slotOf(*m_open[lane]));
    }
    for (const Chunk &chunk : m_chunks) {
        for (std::size_t i = chunk.begin; i < chunk.records.size(); ++i)
            exact(eventOf(chunk, chunk.records[i]));
    }
}
