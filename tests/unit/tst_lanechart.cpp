#include "app/board/history.h"
#include "app/historysource.h"
#include "controls/chart/lanechart.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Steady time 0 of the rows is this wall-clock moment.
constexpr qint64 WallBase = 1'800'000'000'000;
constexpr qint64 Second = 1000;

constexpr QRgb Lime = 0xFF00FF00;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

enum Lane { Relay1 = 0, Relay2 = 1, Input2 = 5, Temperature = 8 };

BoardEvent at(qint64 seconds, BoardEvent::Kind kind, int number = 1, int value = 0)
{
    BoardEvent event;
    event.kind = kind;
    event.number = quint8(number);
    event.value = qint16(value);
    event.time = { seconds * Second, WallBase + seconds * Second };
    return event;
}

// A minute of a board: the port open at 0 s, closed from 45 s to 50 s;
// relay 1 off at 2 s, on from 10 s to 30 s and again at 55 s.
void fill(History &history)
{
    using Kind = BoardEvent::Kind;
    history.add(at(0, Kind::Connected));
    history.add(at(2, Kind::Relay, 1, 0));
    history.add(at(5, Kind::Temperature, 0, 100));
    history.add(at(10, Kind::Relay, 1, 1));
    history.add(at(20, Kind::Input, 2, 1));
    history.add(at(30, Kind::Relay, 1, 0));
    history.add(at(40, Kind::Temperature, 0, 200));
    history.add(at(45, Kind::Disconnected));
    history.add(at(50, Kind::Connected));
    history.add(at(55, Kind::Relay, 1, 1));
}

// The chart's plot 600 logical pixels wide, a minute in view that ends at
// the newest event (55 s): it starts at -5 s.
void place(LaneChart &chart)
{
    chart.resize(800, chart.minimumSizeHint().height());
    chart.resize(chart.width() + 600 - chart.plotRect().width(), chart.height());
    chart.setSpanMs(60 * Second);
}

// The minute of fill() on a chart placed by place().
struct PlacedMinute {
    PlacedMinute()
    {
        fill(history);
        chart.setSource(&source);
        place(chart);
    }

    History history;
    HistorySource source { history };
    LaneChart chart;
};

struct DeviceColumns {
    int left;
    int count;
};

DeviceColumns columnsAt(const LaneChart &chart, qreal ratio)
{
    const QRect plot = chart.plotRect();
    const int left = int(std::lround(plot.left() * ratio));
    return { left, int(std::lround((plot.left() + plot.width()) * ratio)) - left };
}

// The device column that shows this moment (seconds of the rows): the view
// of 60 s from -5 s spread over the plot's device columns.
int columnOf(const DeviceColumns &columns, double seconds)
{
    return columns.left + int(std::floor((seconds + 5) * columns.count / 60.0));
}

// How many pixels of this colour a lane's row holds in a device column.
int count(const QImage &image, const LaneChart &chart, int lane, int x, QRgb color, qreal ratio)
{
    const QRect row = chart.laneRect(lane);
    const int top = int(std::lround(row.top() * ratio));
    const int bottom = int(std::lround((row.top() + row.height()) * ratio));
    int found = 0;
    for (int y = top; y < bottom; ++y)
        found += image.pixel(x, y) == color;
    return found;
}

} // namespace

class tst_LaneChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsColumns_data();
    void paintsColumns();
    void readsOutAtTheCursor();
    void describesTheView();
    void keyboardCursor();
    void keys_data();
    void keys();
};

void tst_LaneChart::paintsColumns_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.25") << 1.25;
    QTest::newRow("scale 2") << 2.0;
}

void tst_LaneChart::paintsColumns()
{
    QFETCH(qreal, ratio);
    PlacedMinute minute;
    LaneChart &chart = minute.chart;
    const QImage image = chart.render(ratio);
    const DeviceColumns columns = columnsAt(chart, ratio);
    const int rowHeight = int(std::lround(chart.laneRect(Relay1).height() * ratio));

    // Relay 1 on from 10 s to 30 s: the rising edge fills the column of 10 s
    // from the low level to the high one; the columns beside it do not.
    const int rise = columnOf(columns, 10);
    QVERIFY(count(image, chart, Relay1, rise, Lime, ratio) >= rowHeight / 2);
    QCOMPARE(count(image, chart, Relay1, rise - 1, Lime, ratio), 0);
    QVERIFY(count(image, chart, Relay1, rise - 1, Red, ratio) > 0);
    QVERIFY(count(image, chart, Relay1, rise + 1, Lime, ratio) < rowHeight / 2);
    // On: the high level in lime, no red.
    QVERIFY(count(image, chart, Relay1, columnOf(columns, 20), Lime, ratio) > 0);
    QCOMPARE(count(image, chart, Relay1, columnOf(columns, 20), Red, ratio), 0);
    // The falling edge at 30 s, then off: the low level in red.
    const int fall = columnOf(columns, 30);
    QVERIFY(count(image, chart, Relay1, fall, Lime, ratio) >= rowHeight / 2);
    QCOMPARE(count(image, chart, Relay1, fall + 1, Lime, ratio), 0);
    QVERIFY(count(image, chart, Relay1, columnOf(columns, 35), Red, ratio) > 0);
    // From the disconnect at 45 s to the next report at 55 s: a gap in
    // every lane, the temperature's too.
    for (double seconds : { 46.0, 49.0, 52.0, 54.8 }) {
        const int x = columnOf(columns, seconds);
        QCOMPARE(count(image, chart, Relay1, x, Lime, ratio), 0);
        QCOMPARE(count(image, chart, Relay1, x, Red, ratio), 0);
        QCOMPARE(count(image, chart, Input2, x, Red, ratio), 0);
        QCOMPARE(count(image, chart, Temperature, x, Blue, ratio), 0);
    }
    // The report at 55 s, the view's end, in its last column.
    QVERIFY(count(image, chart, Relay1, columns.left + columns.count - 1, Lime, ratio) > 0);
    // Input 2, never reported before 20 s: a gap, then on in red.
    QCOMPARE(count(image, chart, Input2, columnOf(columns, 15), Red, ratio), 0);
    QVERIFY(count(image, chart, Input2, columnOf(columns, 25), Red, ratio) > 0);
    // Relay 2 never reported: nothing at all.
    QCOMPARE(count(image, chart, Relay2, columnOf(columns, 25), Red, ratio), 0);
    // The temperature: a line from 5 s, none before.
    QCOMPARE(count(image, chart, Temperature, columnOf(columns, 2), Blue, ratio), 0);
    QVERIFY(count(image, chart, Temperature, columnOf(columns, 7), Blue, ratio) > 0);
    // The step from 100 to 200 at 40 s spans the levels between them.
    const int lineWidth = std::max(1, int(std::lround(ratio)));
    QCOMPARE(count(image, chart, Temperature, columnOf(columns, 20), Blue, ratio), lineWidth);
    QVERIFY(count(image, chart, Temperature, columnOf(columns, 40), Blue, ratio) > 3 * lineWidth);
}

void tst_LaneChart::readsOutAtTheCursor()
{
    PlacedMinute minute;
    LaneChart &chart = minute.chart;
    chart.render(1);
    // 25 s: 30 s after the view's start, half way across the plot.
    chart.setCursorX(chart.plotRect().left() + 300);
    QCOMPARE(chart.cursorTime(), WallBase + 25 * Second);
    QTest::qWait(0);
    chart.grab();
    QCOMPARE(chart.readout(),
        QDateTime::fromMSecsSinceEpoch(WallBase + 25 * Second).toString(u"HH:mm:ss"_s)
            + u"  Relay1 On  Relay2 no value  Relay3 no value  Relay4 no value  Input1 no value"
              "  Input2 on  Input3 no value  Input4 no value  Temp 100"_s);
    // In the gap.
    chart.setCursorX(chart.plotRect().left() + 510);
    chart.grab();
    QVERIFY2(chart.readout().endsWith(u"  Relay1 no value  Relay2 no value  Relay3 no value"
                                      "  Relay4 no value  Input1 no value  Input2 no value"
                                      "  Input3 no value  Input4 no value  Temp no value"_s),
        qPrintable(chart.readout()));
}

void tst_LaneChart::describesTheView()
{
    PlacedMinute minute;
    LaneChart &chart = minute.chart;
    chart.grab();
    QCOMPARE(chart.accessibleName(), u"Board history chart"_s);
    const QString from
        = QDateTime::fromMSecsSinceEpoch(WallBase - 5 * Second).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    const QString to
        = QDateTime::fromMSecsSinceEpoch(WallBase + 55 * Second).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    QCOMPARE(chart.accessibleDescription(),
        u"From %1 to %2. Relay1 On, Relay2 no value, Relay3 no value, Relay4 no value, "
        "Input1 no value, Input2 on, Input3 no value, Input4 no value, Temp 200"_s.arg(from, to));
}

void tst_LaneChart::keyboardCursor()
{
    PlacedMinute minute;
    LaneChart &chart = minute.chart;
    chart.grab();
    QCOMPARE(chart.readout(), QString());
    // The cursor appears in the middle and moves a pixel: 25.1 s.
    QTest::keyClick(&chart, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(chart.cursorTime(), WallBase + 25100);
    chart.grab();
    QVERIFY2(chart.readout().contains(u"  Relay1 On  "_s), qPrintable(chart.readout()));
    // Ten pixels at a time with Ctrl: to 24.1 s, then past relay 1's rise.
    QTest::keyClick(&chart, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(chart.cursorTime(), WallBase + 24100);
    for (int press = 0; press < 15; ++press)
        QTest::keyClick(&chart, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(chart.cursorTime(), WallBase + 9100);
    chart.grab();
    QVERIFY2(chart.readout().contains(u"  Relay1 Off  "_s), qPrintable(chart.readout()));
    QTest::keyClick(&chart, Qt::Key_Escape);
    chart.grab();
    QCOMPARE(chart.readout(), QString());
}

void tst_LaneChart::keys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<bool>("following");

    const qint64 minute = 60 * Second;
    QTest::newRow("nothing pressed: an hour, following") << QList<int>() << 60 * minute << true;
    QTest::newRow("minus zooms out, still following")
        << QList<int> { Qt::Key_Minus } << 120 * minute << true;
    QTest::newRow("plus zooms in") << QList<int> { Qt::Key_Plus } << 30 * minute << true;
    QTest::newRow("never closer than a minute") << QList<int>(12, Qt::Key_Plus) << minute << true;
    QTest::newRow("never farther than 7 days")
        << QList<int>(20, Qt::Key_Minus) << 7 * 24 * 60 * minute << true;
    QTest::newRow("left moves back and stops following")
        << QList<int> { Qt::Key_Left } << 60 * minute << false;
    QTest::newRow("end goes back to the present")
        << QList<int> { Qt::Key_Left, Qt::Key_End } << 60 * minute << true;
    QTest::newRow("right at the present keeps following")
        << QList<int> { Qt::Key_Right } << 60 * minute << true;
}

void tst_LaneChart::keys()
{
    QFETCH(QList<int>, keys);
    QFETCH(qint64, span);
    QFETCH(bool, following);

    // Two days of a board, its temperature changing every minute.
    History history;
    for (qint64 minute = 0; minute < 2 * 24 * 60; ++minute)
        history.add(at(minute * 60, BoardEvent::Kind::Temperature, 0, int(minute % 256)));
    HistorySource source(history);
    LaneChart chart;
    chart.setSource(&source);
    chart.resize(800, chart.minimumSizeHint().height());
    for (int key : keys)
        QTest::keyClick(&chart, Qt::Key(key));
    QCOMPARE(chart.spanMs(), span);
    QCOMPARE(chart.isFollowing(), following);
    QCOMPARE(chart.viewEnd() == source.present(), following);
}

QTEST_MAIN(tst_LaneChart)
#include "tst_lanechart.moc"
