/*
 * Runs scripts of short text steps against a BoardState and compares the state it ends in, the
 * events it told and the number of changed signals with the expected row. play() turns a step into
 * a call on the model, decoding frames first, and the two describe() overloads turn state and
 * events into text, so that a failing row shows readable strings. A second test hands the model a
 * clock it can move and checks the time in the events. The clock is an argument of the
 * constructor, so no test depends on the real time.
 */
#include "app/board/boardstate.h"

#include "app/serial/boardprotocol.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One step in a table row: "frame XY" decodes XY as the tick does,
// "connect N", "disconnect", "gone" and "return" are what becomes of the port.
void play(BoardState &board, const QString &step)
{
    // A space ends a word, so a frame step cannot carry a space in its payload: "frame +\x19"
    // becomes "frame" and the two characters "+\x19".
    const QStringList words = step.split(u' ');
    const QString &verb = words.at(0);
    if (verb == u"frame") {
        // Latin-1 turns a character up to U+00FF into one byte, so "+\xff" reaches the decoder as
        // 0x2B 0xFF; UTF-8 would make three bytes of it. value(1) gives an empty string when the
        // step has no payload.
        const auto report = BoardProtocol::DecodeFrame(words.value(1).toLatin1());
        // Guards the dereference below. On failure the macro returns from play() alone, and the
        // loop of the calling test goes on with the next step.
        QVERIFY2(report, qPrintable(u"no report in "_s + step));
        board.report(*report);
    } else if (verb == u"connect") {
        board.portConnected(short(words.at(1).toInt()));
    } else if (verb == u"disconnect") {
        board.portDisconnected();
    } else if (verb == u"gone") {
        board.portGone();
    } else if (verb == u"return") {
        board.portReturned();
    } else {
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

// An unset state must be asked for first, since reading an empty optional is undefined; it gives
// '?' and so stays distinct from a known off, '0'.
QChar letter(std::optional<bool> state)
{
    return !state ? u'?' : *state ? u'1' : u'0';
}

// "relays 1?0? inputs ???? temp 25 Com1 open": what the model holds.
QString describe(const BoardState &board)
{
    QString relays, inputs;
    for (int n = 1; n <= 4; ++n) {
        relays += letter(board.relay(n));
        inputs += letter(board.input(n));
    }
    // The test is for presence, not for the number, so a reading of 0 is printed as "0" and not as
    // "none".
    const QString temperature
        = board.temperature() ? QString::number(*board.temperature()) : u"none"_s;
    const QString link = board.link() == BoardState::Link::Open ? u"open"_s
        : board.link() == BoardState::Link::Gone                ? u"gone"_s
                                                                : u"closed"_s;
    // The first arg() fills %1 to %3 in one pass; the next two each take the lowest place left, so
    // the port goes to %4 and the link to %5.
    return u"relays %1 inputs %2 temp %3 Com%4 %5"_s.arg(relays, inputs, temperature)
        .arg(board.port())
        .arg(link);
}

QString describe(const BoardEvent &event)
{
    // The meaning of the fields depends on the kind: number is the relay, the input or the port,
    // while value is on or off for relays and inputs and the reading itself for a temperature.
    switch (event.kind) {
    case BoardEvent::Kind::Relay:
        return u"relay %1 %2"_s.arg(event.number).arg(event.value ? u"on" : u"off");
    case BoardEvent::Kind::Input:
        return u"input %1 %2"_s.arg(event.number).arg(event.value ? u"on" : u"off");
    case BoardEvent::Kind::Temperature:
        return u"temp %1"_s.arg(event.value);
    case BoardEvent::Kind::Connected:
        return u"connected %1"_s.arg(event.number);
    case BoardEvent::Kind::Disconnected:
        return u"disconnected %1"_s.arg(event.number);
    case BoardEvent::Kind::Gone:
        return u"gone %1"_s.arg(event.number);
    case BoardEvent::Kind::Returned:
        return u"returned %1"_s.arg(event.number);
    }
    return {};
}

} // namespace

class tst_BoardState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsGiveStates_data();
    void stepsGiveStates();
    void eventsCarryTheClocksTime();
};

void tst_BoardState::stepsGiveStates_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("changes");

    QTest::newRow("nothing yet reported")
        << QStringList {} << u"relays ???? inputs ???? temp none Com0 closed"_s << QStringList {}
        << 0;
    QTest::newRow("relay reports, on and off")
        << QStringList { u"frame 2"_s, u"frame 8"_s }
        << u"relays ?1?0 inputs ???? temp none Com0 closed"_s
        << QStringList { u"relay 2 on"_s, u"relay 4 off"_s } << 2;
    QTest::newRow("input reports")
        << QStringList { u"frame A"_s, u"frame H"_s, u"frame E"_s }
        << u"relays ???? inputs 0??0 temp none Com0 closed"_s
        << QStringList { u"input 1 on"_s, u"input 4 off"_s, u"input 1 off"_s } << 3;
    // 0xFF must come out as 255; read through a signed char it would be -1.
    QTest::newRow("temperature byte read unsigned")
        << QStringList { u"frame +\xff"_s } << u"relays ???? inputs ???? temp 255 Com0 closed"_s
        << QStringList { u"temp 255"_s } << 1;
    // Four reports give four events, but the state moves just twice: at the first "1" and at the
    // first 0x19, which is 25.
    QTest::newRow("a repeated report is an event, not a change")
        << QStringList { u"frame 1"_s, u"frame 1"_s, u"frame +\x19"_s, u"frame +\x19"_s }
        << u"relays 1??? inputs ???? temp 25 Com0 closed"_s
        << QStringList { u"relay 1 on"_s, u"relay 1 on"_s, u"temp 25"_s, u"temp 25"_s } << 2;
    // Com2 and relay 3 stay readable after the port is closed; the link alone goes back to closed.
    QTest::newRow("connect, then disconnect keeps the values")
        << QStringList { u"connect 2"_s, u"frame 3"_s, u"disconnect"_s }
        << u"relays ??1? inputs ???? temp none Com2 closed"_s
        << QStringList { u"connected 2"_s, u"relay 3 on"_s, u"disconnected 2"_s } << 3;
    QTest::newRow("disconnect with nothing open tells nothing")
        << QStringList { u"disconnect"_s } << u"relays ???? inputs ???? temp none Com0 closed"_s
        << QStringList {} << 0;
    QTest::newRow("gone, then back")
        << QStringList { u"connect 1"_s, u"gone"_s, u"return"_s }
        << u"relays ???? inputs ???? temp none Com1 open"_s
        << QStringList { u"connected 1"_s, u"gone 1"_s, u"returned 1"_s } << 3;
    // A port that is gone still counts as connected, so a disconnect is told once more and with
    // its number.
    QTest::newRow("gone, then disconnect")
        << QStringList { u"connect 4"_s, u"gone"_s, u"disconnect"_s }
        << u"relays ???? inputs ???? temp none Com4 closed"_s
        << QStringList { u"connected 4"_s, u"gone 4"_s, u"disconnected 4"_s } << 3;
    QTest::newRow("gone only from an open port")
        << QStringList { u"gone"_s } << u"relays ???? inputs ???? temp none Com0 closed"_s
        << QStringList {} << 0;
    QTest::newRow("another port connected")
        << QStringList { u"connect 1"_s, u"disconnect"_s, u"connect 3"_s }
        << u"relays ???? inputs ???? temp none Com3 open"_s
        << QStringList { u"connected 1"_s, u"disconnected 1"_s, u"connected 3"_s } << 3;
}

void tst_BoardState::stepsGiveStates()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QStringList, events);
    QFETCH(int, changes);

    // These rows do not look at times, so a clock that stands still will do.
    BoardState board(nullptr, [] { return BoardTime {}; });
    QStringList told;
    connect(&board, &BoardState::reported, this,
        [&told](const BoardEvent &event) { told.append(describe(event)); });
    QSignalSpy changed(&board, &BoardState::changed);
    // An invalid spy counts nothing, and the rows that expect 0 changes would then pass without
    // having checked anything.
    QVERIFY(changed.isValid());
    for (const QString &step : steps)
        play(board, step);

    QCOMPARE(describe(board), state);
    QCOMPARE(told, events);
    QCOMPARE(changed.count(), changes);
}

void tst_BoardState::eventsCarryTheClocksTime()
{
    qint64 steady = 1000;
    // The clock reads steady by reference, so assigning to the variable moves the model's time. At
    // 1000 the second field is 1'700'000'001'000.
    BoardState board(nullptr, [&steady] {
        return BoardTime { steady, 1'700'000'000'000 + steady };
    });
    QList<BoardEvent> told;
    connect(&board, &BoardState::reported, this,
        [&told](const BoardEvent &event) { told.append(event); });
    board.portConnected(1);
    // Moved between the two calls, to show that an event takes the time at which it is told: the
    // first keeps 1000, the second gets 1250.
    steady = 1250;
    board.reportTemperature(30);

    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(0).time, (BoardTime { 1000, 1'700'000'001'000 }));
    QCOMPARE(told.at(1).time, (BoardTime { 1250, 1'700'000'001'250 }));
    // An event of the port is not a report of the board; a temperature is.
    QVERIFY(!told.at(0).isReport());
    QVERIFY(told.at(1).isReport());
}

// The model needs no window, so a core application is enough. The .moc include that follows
// belongs to the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(tst_BoardState)
#include "tst_boardstate.moc"
