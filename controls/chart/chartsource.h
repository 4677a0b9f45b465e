#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

// One line of a lane chart: its name, how it is drawn and its values' range.
// A step lane has two values, 0 and 1, drawn low in `offColor` and high in
// `onColor`, and named by `valueNames`; a line lane draws `lowest` to
// `highest` in `onColor` and names its values in decimal.
struct ChartLane {
    enum class Style : quint8 { Steps, Line };

    QString name;
    Style style = Style::Steps;
    QColor onColor;
    QColor offColor;
    QStringList valueNames;
    int lowest = 0;
    int highest = 1;
};

// What a lane held over a stretch of time [from, to), in milliseconds on the
// chart's time axis (since the epoch, UTC): a single value when lowest equals
// highest, else the range of values it took. Where a lane has no span it
// has no value: a gap.
struct ChartSpan {
    qint64 from = 0;
    qint64 to = 0;
    int lowest = 0;
    int highest = 0;
};

// Where a lane chart reads what it draws. The chart owns none of it: the
// program adapts its own data to this.
class ChartSource {
public:
    using Visitor = std::function<void(int lane, const ChartSpan &span)>;

    virtual ~ChartSource() = default;

    virtual int laneCount() const = 0;
    virtual ChartLane lane(int index) const = 0;
    // The latest time the chart can show: the right edge while it follows.
    virtual qint64 present() const = 0;
    // The earliest time anything is known of; present() when nothing is.
    virtual qint64 earliest() const = 0;
    // Every span that overlaps [from, to), each lane's in time order.
    virtual void visit(qint64 from, qint64 to, const Visitor &visitor) const = 0;
};
