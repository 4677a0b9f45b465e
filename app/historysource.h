#pragma once

#include "app/board/boardclock.h"
#include "controls/chart/chartsource.h"

class History;

// The board's history as the lane chart reads it: Relay1–Relay4 and
// Input1–Input4 as steps in the main window's colours (a relay label's lime
// and red, an input LED's red and maroon), the temperature as a line of the
// byte the board sent, 0 to 255 (its scale and unit are the board's).
//
// The time axis is the history's steady time set off by one offset, the
// newest event's wall time less its steady time: a clock set back or
// forward, or a suspend, moves the whole past together and never reorders
// or folds it; the axis reads the wall clock as it is now. The past before a
// clock step then shows where the present clock puts it (the kept wall times,
// which the record writes, stay as stamped).
//
// With a clock, the present is now (the live panel: the last values go on
// until now); without one, the newest event's time (a record).
class HistorySource : public ChartSource {
public:
    explicit HistorySource(const History &history, BoardClock clock = {});

    int laneCount() const override;
    ChartLane lane(int index) const override;
    qint64 present() const override;
    qint64 earliest() const override;
    void visit(qint64 from, qint64 to, const Visitor &visitor) const override;

    // Where a moment of the history shows on the time axis.
    qint64 axisTime(const BoardTime &time) const;

private:
    qint64 offset() const;

    const History &m_history;
    BoardClock m_clock;
};
