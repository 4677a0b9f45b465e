/*
 * Turns a stretch of time into labelled axis ticks, and single moments into local text. TimeTicks
 * picks a step, then walks the calendar for steps of a day or more, or the local clock for shorter
 * ones, converting each position back to UTC milliseconds.
 */
#include "controls/chart/timeaxis.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

// Ascending order matters: TimeTicks takes the first step that is at least the spacing, so 40 s
// gives one minute. Beyond 7 days it stays at 7 days.
constexpr qint64 Steps[] = { Second, 2 * Second, 5 * Second, 10 * Second, 15 * Second, 30 * Second,
    Minute, 2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute, Hour, 2 * Hour, 3 * Hour,
    6 * Hour, 12 * Hour, Day, 2 * Day, 7 * Day };

qint64 offsetAt(qint64 time)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(time).offsetFromUtc()) * 1000;
}

// Division truncates toward zero, so a negative remainder needs one step further down: -1 with
// step 1000 gives -1000, not 0.
qint64 floorTo(qint64 value, qint64 step)
{
    const qint64 q = value / step;
    return (value % step < 0 ? q - 1 : q) * step;
}

} // namespace

QString LocalTimeText(qint64 time, bool withSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(time).toString(withSeconds ? u"HH:mm:ss"_s : u"HH:mm"_s);
}

QString LocalDateTimeText(qint64 time)
{
    return QDateTime::fromMSecsSinceEpoch(time).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

std::vector<TimeTick> TimeTicks(qint64 from, qint64 to, qint64 minSpacingMs)
{
    std::vector<TimeTick> ticks;
    if (to <= from)
        return ticks;
    qint64 step = Steps[std::size(Steps) - 1];
    for (qint64 candidate : Steps) {
        if (candidate >= minSpacingMs) {
            step = candidate;
            break;
        }
    }
    // Local days can last 23 or 25 hours, so this branch adds dates instead of milliseconds.
    if (step >= Day) {
        QDate day = QDateTime::fromMSecsSinceEpoch(from).date();
        const int days = int(step / Day);
        for (; ticks.size() < 1000; day = day.addDays(days)) {
            const qint64 time = day.startOfDay().toMSecsSinceEpoch();
            if (time >= to)
                break;
            if (time >= from)
                ticks.push_back(
                    { time, QDateTime::fromMSecsSinceEpoch(time).toString(u"ddd d MMM"_s) });
        }
        return ticks;
    }
    // Local time runs with UTC but for its offset, which a change of
    // daylight saving time moves.
    qint64 local = floorTo(from + offsetAt(from), step);
    while (ticks.size() < 1000) {
        // The inner call reads the offset as if local were UTC; the outer one reads it again at
        // the corrected moment, which matters near an offset change.
        const qint64 time = local - offsetAt(local - offsetAt(local));
        local += step;
        if (time < from)
            continue;
        if (time >= to)
            break;
        // local has already advanced, so this tick's wall-clock value is local - step.
        const bool midnight = floorTo(local - step, Day) == local - step;
        ticks.push_back({ time,
            midnight ? QDateTime::fromMSecsSinceEpoch(time).toString(u"ddd d MMM"_s)
                     : LocalTimeText(time, step < Minute) });
    }
    return ticks;
}
