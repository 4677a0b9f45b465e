/*
 * Translates the board's history into the lanes and spans a chart draws. `lane` describes each
 * row, while `visit` replays the kept changes and hands the visitor the spans that touch the
 * requested range. Every time passes through the one shift from `offset`, so spans, `present` and
 * `earliest` share an axis. The history is held by reference and must outlive this object.
 */
#include "app/historysource.h"

#include "app/board/history.h"
#include "toolkit/color.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The lanes before Port are the ones drawn, so Port's own value is their count. The port has no
// row; it only cuts the others.
constexpr int Lanes = int(HistoryLane::Port);

QColor plain(TColor color)
{
    return QColor::fromRgb(PlainColorRgb(color));
}

} // namespace

HistorySource::HistorySource(const History &history, BoardClock clock)
    : m_history(history)
    , m_clock(std::move(clock))
{
}

int HistorySource::laneCount() const
{
    return Lanes;
}

ChartLane HistorySource::lane(int index) const
{
    ChartLane lane;
    if (index < 4) {
        lane.name = u"Relay%1"_s.arg(index + 1);
        lane.onColor = plain(clLime);
        lane.offColor = plain(clRed);
        lane.valueNames = QStringList { u"Off"_s, u"On"_s };
    } else if (index < 8) {
        // Index 4 is Input1 and index 7 is Input4.
        lane.name = u"Input%1"_s.arg(index - 3);
        lane.onColor = plain(clRed);
        lane.offColor = plain(clMaroon);
        lane.valueNames = QStringList { u"off"_s, u"on"_s };
    } else {
        lane.name = u"Temp"_s;
        lane.style = ChartLane::Style::Line;
        lane.onColor = plain(clBlue);
        lane.offColor = plain(clBlue);
        lane.lowest = 0;
        lane.highest = 255;
    }
    return lane;
}

qint64 HistorySource::offset() const
{
    // With a newest event at wall time 1,000,000 and steady time 4,000 the offset is 996,000, and
    // an event at steady time 3,000 shows at 999,000. An empty history falls back on the clock,
    // and without one on 0.
    if (const auto newest = m_history.newest())
        return newest->wallMs - newest->steadyMs;
    if (m_clock) {
        const BoardTime now = m_clock();
        return now.wallMs - now.steadyMs;
    }
    return 0;
}

qint64 HistorySource::axisTime(const BoardTime &time) const
{
    return time.steadyMs + offset();
}

qint64 HistorySource::present() const
{
    const auto newest = m_history.newest();
    if (m_clock) {
        const BoardTime now = m_clock();
        // Steady time never goes back; the history's newest may have been
        // taken a little ahead of a clock read just before it.
        const qint64 steady = newest ? std::max(now.steadyMs, newest->steadyMs) : now.steadyMs;
        return steady + offset();
    }
    return newest ? axisTime(*newest) : 0;
}

qint64 HistorySource::earliest() const
{
    const auto oldest = m_history.oldest();
    return oldest ? axisTime(*oldest) : present();
}

// Walks the history from its oldest and turns its changes into each lane's
// spans: a value from one change to the next, a gap from a port closed or
// gone to the lane's next report, a summarised slot as the range of its
// values from its first change to its last.
void HistorySource::visit(qint64 from, qint64 to, const Visitor &visitor) const
{
    // The walk covers the whole history whatever the range, because a value set long before `from`
    // may still hold within it.
    const qint64 shift = offset();
    struct Open {
        qint64 from = 0;
        // -1 marks a lane with no value running, as at the start or after the port closed.
        int value = -1;
    };
    std::array<Open, Lanes> open {};
    const auto tell = [&](int lane, qint64 start, qint64 end, int lowest, int highest) {
        // Spans that overlap the range are passed on whole, not clipped to it.
        if (end >= from && start <= to)
            visitor(lane, ChartSpan { start, end, lowest, highest });
    };
    const auto close = [&](int lane, qint64 at) {
        Open &state = open[std::size_t(lane)];
        if (state.value >= 0)
            tell(lane, state.from, std::max(state.from, at), state.value, state.value);
        state.value = -1;
    };
    const auto closeAll = [&](qint64 at) {
        for (int lane = 0; lane < Lanes; ++lane)
            close(lane, at);
    };
    m_history.visitKept(
        [&](const BoardEvent &event) {
            const qint64 at = event.time.steadyMs + shift;
            const int lane = int(History::laneOf(event));
            if (lane == int(HistoryLane::Port)) {
                // Value 1 at 1000, value 0 at 4000 and the port closed at 6000 give the spans 1000
                // to 4000 and 4000 to 6000, then a gap. Opening the port starts no span; the
                // lane's next report does.
                if (History::valueOf(event) != History::PortOpen)
                    closeAll(at);
                return;
            }
            close(lane, at);
            open[std::size_t(lane)] = { at, History::valueOf(event) };
        },
        [&](const HistorySlot &slot) {
            const qint64 start = slot.start.steadyMs + shift;
            const qint64 end = slot.end.steadyMs + shift;
            const int lane = int(slot.lane);
            if (lane == int(HistoryLane::Port)) {
                // A slot keeps no times for its single changes, so the lanes are cut from its
                // start.
                if (slot.lowest != History::PortOpen)
                    closeAll(start);
                return;
            }
            close(lane, start);
            // At least 1 ms wide: a slot that starts and ends at 5000 is told as 5000 to 5001.
            tell(lane, start, std::max(start + 1, end), slot.lowest, slot.highest);
            // The slot's last value runs on from its end until the lane's next change.
            open[std::size_t(lane)] = { end, slot.last };
        });
    // Values still running end at the present, or they would never be told.
    closeAll(std::max(present(), m_history.newest() ? axisTime(*m_history.newest()) : 0));
}
