#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The ticks of a time axis in local wall-clock time: the smallest step of
// whole seconds, minutes, hours or days whose labels stand at least
// `minSpacingMs` apart, each tick where the local clock shows a multiple of
// it (days at local midnight).
struct TimeTick {
    qint64 time = 0;
    QString label;
};

std::vector<TimeTick> TimeTicks(qint64 from, qint64 to, qint64 minSpacingMs);

// A moment in local time with the seconds when `withSeconds`.
QString LocalTimeText(qint64 time, bool withSeconds);
// A moment with its date, for what the chart says of its visible range.
QString LocalDateTimeText(qint64 time);
