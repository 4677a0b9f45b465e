/*
 * Checks which board events a History keeps exactly, which it merges into 30-second slots per
 * lane, and which it drops. Table rows written as text go through parse() into History::add(), and
 * kept() turns what forEachKept() hands out back into text, so a row is compared as a list in
 * order. A second test feeds a long and a fast series and checks the bounds on memory, counts and
 * age. Steady time decides age and order, while wall time is only carried along; each test run
 * builds its own History.
 */
#include "app/board/history.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The wall clock of the rows: steady time 0 is this moment.
constexpr qint64 WallBase = 1'800'000'000'000;

// Rounds instead of cutting off, since a decimal times 1000 may land just under the whole number
// in a double. "3600.001" has to give 3600001.
qint64 ms(const QString &seconds)
{
    return qRound64(seconds.toDouble() * 1000);
}

// One step: "<seconds> <what> [wall<±seconds>]", <what> being "relay N on",
// "input N off", "temp V", "connect N", "disconnect", "gone" or "return".
// The wall clock runs with the steady one, set off by the optional shift.
BoardEvent parse(const QString &step)
{
    QStringList words = step.split(u' ');
    BoardEvent event;
    event.time.steadyMs = ms(words.takeFirst());
    event.time.wallMs = WallBase + event.time.steadyMs;
    // The shift is taken off the end and moves the wall clock only. In "11 temp 21 wall-3600"
    // mid(4) leaves "-3600", so steadyMs stays 11000 and wallMs becomes WallBase - 3589000.
    if (words.last().startsWith(u"wall"))
        event.time.wallMs += ms(words.takeLast().mid(4));
    const QString &verb = words.at(0);
    if (verb == u"relay" || verb == u"input") {
        event.kind = verb == u"relay" ? BoardEvent::Kind::Relay : BoardEvent::Kind::Input;
        event.number = quint8(words.at(1).toInt());
        event.value = words.at(2) == u"on";
    } else if (verb == u"temp") {
        event.kind = BoardEvent::Kind::Temperature;
        event.value = qint16(words.at(1).toInt());
    } else if (verb == u"connect") {
        event.kind = BoardEvent::Kind::Connected;
        event.number = quint8(words.at(1).toInt());
    } else if (verb == u"disconnect") {
        event.kind = BoardEvent::Kind::Disconnected;
        event.number = 1;
    } else if (verb == u"gone") {
        event.kind = BoardEvent::Kind::Gone;
        event.number = 1;
    } else if (verb == u"return") {
        event.kind = BoardEvent::Kind::Returned;
        event.number = 1;
    }
    return event;
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000, 'f', 3);
}

// "steady@wall", both in seconds, the wall one from WallBase.
QString describe(const BoardTime &time)
{
    return seconds(time.steadyMs) + u'@' + seconds(time.wallMs - WallBase);
}

QString describe(const BoardEvent &event)
{
    QString what;
    switch (event.kind) {
    case BoardEvent::Kind::Relay:
        what = u"relay %1 %2"_s.arg(event.number).arg(event.value ? u"on" : u"off");
        break;
    case BoardEvent::Kind::Input:
        what = u"input %1 %2"_s.arg(event.number).arg(event.value ? u"on" : u"off");
        break;
    case BoardEvent::Kind::Temperature:
        what = u"temp %1"_s.arg(event.value);
        break;
    case BoardEvent::Kind::Connected:
        what = u"connect %1"_s.arg(event.number);
        break;
    case BoardEvent::Kind::Disconnected:
        what = u"disconnect"_s;
        break;
    case BoardEvent::Kind::Gone:
        what = u"gone"_s;
        break;
    case BoardEvent::Kind::Returned:
        what = u"return"_s;
        break;
    }
    return describe(event.time) + u' ' + what;
}

// Indexed by the slot's lane cast to int, so the order here has to be that of the lane
// enumeration.
const char *const LaneNames[] = { "relay1", "relay2", "relay3", "relay4", "input1", "input2",
    "input3", "input4", "temp", "port" };

// "slot temp 10.000@10.000-20.000@20.000 20..25 last 25 x2"
QString describe(const HistorySlot &slot)
{
    return u"slot %1 %2-%3 %4..%5 last %6 x%7"_s
        .arg(QLatin1StringView(LaneNames[int(slot.lane)]), describe(slot.start), describe(slot.end))
        .arg(slot.lowest)
        .arg(slot.highest)
        .arg(slot.last)
        .arg(slot.count);
}

// The lines stand in the order in which History hands them out, so comparing the list checks the
// order as well as the content.
QStringList kept(const History &history)
{
    QStringList out;
    history.forEachKept([&](const BoardEvent &event) { out << u"exact "_s + describe(event); },
        [&](const HistorySlot &slot) { out << describe(slot); });
    return out;
}

} // namespace

class tst_History : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keeps_data();
    void keeps();
    void memoryStaysBounded_data();
    void memoryStaysBounded();
};

void tst_History::keeps_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing reported, nothing kept") << QStringList() << QStringList();
    QTest::newRow("a report that repeats its lane adds nothing")
        << QStringList { u"0 relay 1 on"_s, u"1 relay 1 on"_s, u"2 relay 1 off"_s, u"3 temp 20"_s,
               u"4 temp 20"_s }
        << QStringList { u"exact 0.000@0.000 relay 1 on"_s, u"exact 2.000@2.000 relay 1 off"_s,
               u"exact 3.000@3.000 temp 20"_s };
    QTest::newRow("an event one hour old stays exact")
        << QStringList { u"0 temp 20"_s, u"3600 temp 21"_s }
        << QStringList { u"exact 0.000@0.000 temp 20"_s, u"exact 3600.000@3600.000 temp 21"_s };
    // Age counts from the newest event: 3600001 ms is one past the hour. A slot of a single event
    // has the same start and end.
    QTest::newRow("an event older than an hour is summarised")
        << QStringList { u"0 temp 20"_s, u"3600.001 temp 21"_s }
        << QStringList { u"slot temp 0.000@0.000-0.000@0.000 20..20 last 20 x1"_s,
               u"exact 3600.001@3600.001 temp 21"_s };
    // Spans start at multiples of 30 s: 29.999 falls in the first, 30 in the second. The
    // temperatures at 10, 20 and 25 become one slot with the range 20..25 and the last value 23.
    // Within a span the order is not that of time: the port at 40 stands before the temperature at
    // 30.
    QTest::newRow("one slot per lane and 30 seconds, the port's first")
        << QStringList { u"10 temp 20"_s, u"15 relay 1 on"_s, u"20 temp 25"_s, u"25 temp 23"_s,
               u"29.999 input 2 on"_s, u"30 temp 22"_s, u"40 disconnect"_s, u"10000 connect 1"_s }
        << QStringList { u"slot relay1 15.000@15.000-15.000@15.000 1..1 last 1 x1"_s,
               u"slot input2 29.999@29.999-29.999@29.999 1..1 last 1 x1"_s,
               u"slot temp 10.000@10.000-25.000@25.000 20..25 last 23 x3"_s,
               u"slot port 40.000@40.000-40.000@40.000 0..0 last 0 x1"_s,
               u"slot temp 30.000@30.000-30.000@30.000 22..22 last 22 x1"_s,
               u"exact 10000.000@10000.000 connect 1"_s };
    // Temperature 20 and input 1 off come again with the same value and are kept, where without
    // the disconnect or the gone in between they would be dropped as repeats.
    QTest::newRow("a closed port is a gap: the next report is a change")
        << QStringList { u"0 connect 1"_s, u"1 temp 20"_s, u"2 input 1 off"_s, u"3 disconnect"_s,
               u"4 connect 1"_s, u"5 temp 20"_s, u"6 gone"_s, u"7 return"_s, u"8 input 1 off"_s }
        << QStringList { u"exact 0.000@0.000 connect 1"_s, u"exact 1.000@1.000 temp 20"_s,
               u"exact 2.000@2.000 input 1 off"_s, u"exact 3.000@3.000 disconnect"_s,
               u"exact 4.000@4.000 connect 1"_s, u"exact 5.000@5.000 temp 20"_s,
               u"exact 6.000@6.000 gone"_s, u"exact 7.000@7.000 return"_s,
               u"exact 8.000@8.000 input 1 off"_s };
    QTest::newRow("the wall clock set back an hour keeps the order")
        << QStringList { u"10 temp 20"_s, u"11 temp 21 wall-3600"_s, u"12 temp 22 wall-3600"_s }
        << QStringList { u"exact 10.000@10.000 temp 20"_s, u"exact 11.000@-3589.000 temp 21"_s,
               u"exact 12.000@-3588.000 temp 22"_s };
    // An age taken from the wall clock would put the first event a year back and turn it into a
    // slot.
    QTest::newRow("the wall clock set forward a year ages nothing")
        << QStringList { u"10 temp 20"_s, u"11 temp 21 wall+31536000"_s }
        << QStringList { u"exact 10.000@10.000 temp 20"_s, u"exact 11.000@31536011.000 temp 21"_s };
    QTest::newRow("an event stamped before the last is taken at its time")
        << QStringList { u"10 temp 20"_s, u"9 temp 21"_s, u"11 temp 22"_s }
        << QStringList { u"exact 10.000@10.000 temp 20"_s, u"exact 10.000@9.000 temp 21"_s,
               u"exact 11.000@11.000 temp 22"_s };
    // Start and end each carry the wall time of their own event, so the slot ends at 10 - 100 =
    // -90, before the wall time of its start.
    QTest::newRow("a slot across a clock step keeps its wall times")
        << QStringList { u"0 temp 20"_s, u"10 temp 21 wall-100"_s, u"5000 temp 22"_s }
        << QStringList { u"slot temp 0.000@0.000-10.000@-90.000 20..21 last 21 x2"_s,
               u"exact 5000.000@5000.000 temp 22"_s };
    // Seven days are 604800 s, so the limit lies at 604830 - 604800 = 30. The slot that starts
    // there is still kept, the one before it is dropped.
    QTest::newRow("a slot older than 7 days is dropped")
        << QStringList { u"0 temp 20"_s, u"30 temp 21"_s, u"604830 temp 22"_s }
        << QStringList { u"slot temp 30.000@30.000-30.000@30.000 21..21 last 21 x1"_s,
               u"exact 604830.000@604830.000 temp 22"_s };
    QTest::newRow("a suspend of two hours summarises what came before")
        << QStringList { u"0 relay 2 on"_s, u"7200 relay 2 off"_s }
        << QStringList { u"slot relay2 0.000@0.000-0.000@0.000 1..1 last 1 x1"_s,
               u"exact 7200.000@7200.000 relay 2 off"_s };
}

void tst_History::keeps()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);

    History history;
    for (const QString &step : events)
        history.add(parse(step));
    QCOMPARE(kept(history), expected);
}

void tst_History::memoryStaysBounded_data()
{
    QTest::addColumn<int>("reportsPerSecond");
    QTest::addColumn<int>("days");

    // Every report a change of a lane, all nine lanes and the port in turn.
    QTest::newRow("eight days, one change a second") << 1 << 8;
    // Faster than the board can report: the oldest exact events are
    // summarised early.
    QTest::newRow("an hour at 1000 changes a second") << 1000 << 0;
}

void tst_History::memoryStaysBounded()
{
    QFETCH(int, reportsPerSecond);
    QFETCH(int, days);

    History history;
    const qint64 spanMs = days ? qint64(days) * 24 * 3600 * 1000 : 3600 * 1000;
    // The rate has to be from 1 to 1000; above that the step would be 0 and the loop would never
    // end.
    const qint64 stepMs = 1000 / reportsPerSecond;
    qint64 n = 0;
    for (qint64 t = 0; t < spanMs; t += stepMs, ++n) {
        BoardEvent event;
        event.time = { t, WallBase + t };
        const int lane = int(n % 10);
        // Flips after ten events, one round of the lanes: relay 1 is off at n = 0 and on at n =
        // 10, so no relay or input repeats its value.
        const bool on = (n / 10) % 2;
        if (lane < 4) {
            event.kind = BoardEvent::Kind::Relay;
            event.number = quint8(lane + 1);
            event.value = on;
        } else if (lane < 8) {
            event.kind = BoardEvent::Kind::Input;
            event.number = quint8(lane - 3);
            event.value = on;
        } else if (lane == 8) {
            event.kind = BoardEvent::Kind::Temperature;
            // Moves on by 10 per round and wraps, as from 248 to 2, so it too differs from the
            // value before.
            event.value = qint16(n % 256);
        } else {
            // A connect that repeats itself: the port's lane changes, and
            // every lane keeps its value.
            event.kind = BoardEvent::Kind::Connected;
            event.number = 1;
        }
        history.add(event);
    }

    QVERIFY2(history.memoryBytes() <= 16u * 1024 * 1024,
        qPrintable(QString::number(history.memoryBytes())));
    // The fast row adds 3600000 events inside one hour, so summarising by age alone would not keep
    // it under this limit.
    QVERIFY(history.exactCount() <= 600000);
    // At most one slot per lane and slot of 30 s, 7 days and an hour back.
    QVERIFY(history.slotCount() <= 10u * (7 * 24 + 1) * 120);
    // Takes the time of the first thing handed out, be it a slot or an exact event; -1 means none
    // so far.
    qint64 oldest = -1;
    history.forEachKept(
        [&](const BoardEvent &event) {
            if (oldest < 0)
                oldest = event.time.steadyMs;
        },
        [&](const HistorySlot &slot) {
            if (oldest < 0)
                oldest = slot.start.steadyMs;
        });
    // The last event is at spanMs - stepMs, and the limit is seven days and one slot before it:
    // 86369000 ms for the eight days. For the hour the limit is negative, so there the comparison
    // with oldest() below is what counts.
    QVERIFY(oldest >= spanMs - stepMs - 7LL * 24 * 3600 * 1000 - 30000);
    QVERIFY(history.oldest());
    QCOMPARE(history.oldest()->steadyMs, oldest);
}

QTEST_GUILESS_MAIN(tst_History)
#include "tst_history.moc"
