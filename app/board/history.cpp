/*
 * Keeps the board's changes in two stages: recent events exactly, in chunks of small records, and
 * older ones as per-lane slots of 30 seconds. `add()` drives it all: it filters repeats, appends
 * the event, moves aged events from the front of the chunks into the open slots, and drops slots
 * past the kept span. Since steady times never go down, both queues stay in order and work is
 * needed just at their ends. The open slots all belong to one 30-second index and are closed
 * together when an event of another index comes.
 */
#include "app/board/history.h"

#include <algorithm>
#include <limits>

namespace {

using Kind = BoardEvent::Kind;

bool fitsInt32(qint64 value)
{
    return value >= std::numeric_limits<qint32>::min()
        && value <= std::numeric_limits<qint32>::max();
}

} // namespace

History::History()
{
    m_value.fill(-1);
}

History::~History() = default;

// The number must already be 1 to 4, as `add()` checks. Relay 3 gives lane 0 + 3 - 1 = 2, input 2
// gives 4 + 2 - 1 = 5. The result indexes `m_value` and `m_open`.
HistoryLane History::laneOf(const BoardEvent &event)
{
    switch (event.kind) {
    case Kind::Relay:
        return HistoryLane(int(HistoryLane::Relay1) + event.number - 1);
    case Kind::Input:
        return HistoryLane(int(HistoryLane::Input1) + event.number - 1);
    case Kind::Temperature:
        return HistoryLane::Temperature;
    case Kind::Connected:
    case Kind::Disconnected:
    case Kind::Gone:
    case Kind::Returned:
        break;
    }
    return HistoryLane::Port;
}

int History::valueOf(const BoardEvent &event)
{
    switch (event.kind) {
    case Kind::Relay:
    case Kind::Input:
        return event.value ? 1 : 0;
    case Kind::Temperature:
        return event.value;
    case Kind::Connected:
    case Kind::Returned:
        return PortOpen;
    case Kind::Gone:
        return PortGone;
    case Kind::Disconnected:
        break;
    }
    return PortClosed;
}

void History::add(const BoardEvent &event)
{
    // Refused here because the number becomes an array index and the value is stored in one byte.
    if (event.isReport()) {
        const bool valid = event.kind == Kind::Temperature ? event.value >= 0 && event.value <= 255
                                                           : event.number >= 1 && event.number <= 4;
        if (!valid)
            return;
    }
    BoardEvent kept = event;
    // After an event at 7000, one stamped 5000 is kept at 7000. The unsigned deltas of the chunks
    // rely on this.
    if (m_newest && kept.time.steadyMs < m_newest->steadyMs)
        kept.time.steadyMs = m_newest->steadyMs;

    const int lane = int(laneOf(kept));
    const int value = valueOf(kept);
    if (kept.isReport()) {
        // A repeat leaves before `m_newest` is set, so it does not age the history either. Port
        // events skip this test and are kept even when they repeat.
        if (m_value[lane] == value)
            return;
    } else if (value != PortOpen) {
        // The board is not heard until the port is open again and it has
        // reported each lane anew.
        std::fill(m_value.begin(), m_value.begin() + int(HistoryLane::Port), -1);
    }
    m_value[lane] = value;
    // Must come before the two calls that age and drop: both take their cutoff from `m_newest`.
    m_newest = kept.time;
    keepExact(kept);
    ageExact();
    dropOldSlots();
}

void History::keepExact(const BoardEvent &event)
{
    // Wall minus steady time stays nearly the same until the wall clock is set, so its delta is
    // small. With a base at steady 10,000 and wall 1,000,000 the offset is 990,000; an event at
    // 12,500 and 1,002,500 is stored as deltas 2,500 and 0.
    const qint64 offset = event.time.wallMs - event.time.steadyMs;
    if (!m_chunks.empty()) {
        Chunk &chunk = m_chunks.back();
        const qint64 steadyDelta = event.time.steadyMs - chunk.baseSteady;
        const qint64 offsetDelta = offset - chunk.baseOffset;
        // A new chunk starts when this one is full, or when a delta no longer fits: after some 49
        // days of steady time, or a wall clock set by more than about 24 days.
        if (chunk.records.size() < ChunkSize && steadyDelta <= std::numeric_limits<quint32>::max()
            && fitsInt32(offsetDelta)) {
            chunk.records.push_back({ quint32(steadyDelta), qint32(offsetDelta), quint8(event.kind),
                event.number, quint8(event.value) });
            ++m_exactCount;
            return;
        }
    }
    Chunk &chunk = m_chunks.emplace_back();
    chunk.baseSteady = event.time.steadyMs;
    chunk.baseOffset = offset;
    chunk.records.reserve(ChunkSize);
    chunk.records.push_back({ 0, 0, quint8(event.kind), event.number, quint8(event.value) });
    ++m_exactCount;
}

BoardEvent History::eventOf(const Chunk &chunk, const Exact &record)
{
    BoardEvent event;
    event.kind = Kind(record.kind);
    event.number = record.number;
    event.value = qint16(record.value);
    event.time.steadyMs = chunk.baseSteady + record.steadyDelta;
    // The reverse of `keepExact()`: 12,500 + 990,000 + 0 gives back the wall time 1,002,500.
    event.time.wallMs = event.time.steadyMs + chunk.baseOffset + record.offsetDelta;
    return event;
}

// Moves exact events that are older than an hour, or beyond the bound, into
// the slots. Each event moves once, so adding stays constant time.
void History::ageExact()
{
    // With the newest event at 3,700,000 the cutoff is 100,000: an event at 99,999 moves, one at
    // 100,000 stays. The newest event itself stays, so the loop ends with at least one chunk left.
    const qint64 cutoff = m_newest->steadyMs - ExactMs;
    while (!m_chunks.empty()) {
        Chunk &chunk = m_chunks.front();
        const Exact &record = chunk.records[chunk.begin];
        if (chunk.baseSteady + record.steadyDelta >= cutoff && m_exactCount <= MaxExact)
            break;
        summarise(eventOf(chunk, record));
        --m_exactCount;
        // A chunk goes as soon as its last record is used up, so `records[begin]` exists for every
        // chunk in the queue.
        if (++chunk.begin == chunk.records.size())
            m_chunks.pop_front();
    }
}

void History::summarise(const BoardEvent &event)
{
    // An event at 65,000 belongs to index 2, which covers 60,000 to 89,999. Events come here
    // oldest first, so another index means that the open slots are complete.
    const qint64 index = event.time.steadyMs / SlotMs;
    if (m_openCount && index != m_openIndex)
        closeOpenSlots();
    m_openIndex = index;
    const int lane = int(laneOf(event));
    const quint8 value = quint8(valueOf(event));
    std::optional<Slot> &open = m_open[lane];
    if (!open) {
        open = Slot { event.time.steadyMs, event.time.wallMs, 0, 0, 1, quint8(lane), 0, value,
            value, value };
        ++m_openCount;
    } else {
        const qint64 steadyDelta = event.time.steadyMs - open->startSteady;
        const qint64 wallDelta = event.time.wallMs - open->startWall;
        open->endSteadyDelta = qint32(steadyDelta);
        // A wall clock set years off within one slot keeps the slot's start.
        open->endWallDelta = fitsInt32(wallDelta) ? qint32(wallDelta) : qint32(steadyDelta);
        open->lowest = std::min(open->lowest, value);
        open->highest = std::max(open->highest, value);
        open->last = value;
        if (open->count < std::numeric_limits<quint32>::max())
            ++open->count;
    }
    // The field has four bits; a larger number is held at 15 rather than wrapped.
    if (lane == int(HistoryLane::Port))
        open->port = quint8(std::min<int>(event.number, 15));
}

// The port's slot first: what it did to the line comes before what the
// lanes reported in the same slot once it was open again.
void History::closeOpenSlots()
{
    const int port = int(HistoryLane::Port);
    if (m_open[port])
        m_slots.push_back(*m_open[port]);
    for (int lane = 0; lane < port; ++lane) {
        if (m_open[lane])
            m_slots.push_back(*m_open[lane]);
    }
    for (auto &open : m_open)
        open.reset();
    m_openCount = 0;
}

void History::dropOldSlots()
{
    const qint64 cutoff = m_newest->steadyMs - KeptMs;
    // Without this, open slots would outlive the kept span when no later event was summarised to
    // close them. Once closed, the loop below drops them.
    if (m_openCount && (m_openIndex + 1) * SlotMs <= cutoff)
        closeOpenSlots();
    while (!m_slots.empty()) {
        const Slot &slot = m_slots.front();
        // A slot starting at 61,000 ends at (2 + 1) * 30,000 = 90,000. It goes once the cutoff
        // reaches 90,000, which is when the newest event is at 604,890,000.
        if ((slot.startSteady / SlotMs + 1) * SlotMs > cutoff)
            break;
        m_slots.pop_front();
    }
}

HistorySlot History::slotOf(const Slot &slot)
{
    HistorySlot out;
    out.lane = HistoryLane(slot.lane);
    out.start = { slot.startSteady, slot.startWall };
    out.end = { slot.startSteady + slot.endSteadyDelta, slot.startWall + slot.endWallDelta };
    out.lowest = slot.lowest;
    out.highest = slot.highest;
    out.last = slot.last;
    out.count = slot.count;
    out.port = slot.port;
    return out;
}

void History::forEachKept(const std::function<void(const BoardEvent &)> &exact,
    const std::function<void(const HistorySlot &)> &summary) const
{
    visitKept(
        [&](const BoardEvent &event) {
            if (exact)
                exact(event);
        },
        [&](const HistorySlot &slot) {
            if (summary)
                summary(slot);
        });
}

// Looks in the closed slots, then the open ones, then the exact events, and answers from the first
// of these that holds something.
std::optional<BoardTime> History::oldest() const
{
    if (!m_slots.empty())
        return slotOf(m_slots.front()).start;
    // The port's open slot is visited first, but any open slot may be the
    // oldest.
    std::optional<BoardTime> first;
    for (const auto &open : m_open) {
        if (open && (!first || open->startSteady < first->steadyMs))
            first = slotOf(*open).start;
    }
    if (first)
        return first;
    if (!m_chunks.empty())
        return eventOf(m_chunks.front(), m_chunks.front().records[m_chunks.front().begin]).time;
    return std::nullopt;
}

std::size_t History::memoryBytes() const
{
    // A deque keeps its elements in blocks of 512 bytes (libstdc++), and a
    // map of pointers to them.
    const auto dequeBytes = [](std::size_t count, std::size_t size) {
        // For a slot of 32 bytes this is 16 per block, so 100 slots count as 100 / 16 + 1 = 7
        // blocks. An element larger than a block counts as one per block.
        const std::size_t perBlock = std::max<std::size_t>(1, 512 / size);
        const std::size_t blocks = count / perBlock + 1;
        return blocks * 512 + (blocks + 8) * sizeof(void *);
    };
    std::size_t bytes = sizeof(*this) + dequeBytes(m_chunks.size(), sizeof(Chunk))
        + dequeBytes(m_slots.size(), sizeof(Slot));
    // Capacity, not size: a chunk reserves room for all its records when it is made.
    for (const Chunk &chunk : m_chunks)
        bytes += chunk.records.capacity() * sizeof(Exact);
    return bytes;
}
