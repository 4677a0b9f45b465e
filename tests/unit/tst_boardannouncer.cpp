/*
 * Feeds reports into a BoardState and watches with a QSignalSpy what a BoardAnnouncer attached to
 * it says. Each row writes its reports as short texts, which announces turns into calls on the
 * board, then compares the texts carried by the announced signal. The announcer is also given a
 * window: the rows show and activate one first, while the last test leaves it hidden and expects
 * silence.
 */
#include "app/board/boardstate.h"
#include "app/boardannouncer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

class tst_BoardAnnouncer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void announces_data();
    void announces();
    void nothingWhileTheWindowIsInactive();
};

void tst_BoardAnnouncer::init()
{
    // Any warning fails the test except those starting with "This plugin does not support", which
    // the negative lookahead lets through.
    QTest::failOnWarning(QRegularExpression(u"^(?!This plugin does not support).*"_s));
}

void tst_BoardAnnouncer::announces_data()
{
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("an input that changes")
        << QStringList { u"input 2 on"_s } << QStringList { u"Input 2 on"_s };
    QTest::newRow("changes within the window said together, in order")
        << QStringList { u"relay 1 on"_s, u"input 2 on"_s, u"relay 3 off"_s }
        << QStringList { u"Relay 1 on, Input 2 on, Relay 3 off"_s };
    // Relay 1 keeps the place of its first change but is said with its last state, so "Relay 1
    // off" comes before "Input 4 on".
    QTest::newRow("an item that changes twice: its last state") << QStringList { u"relay 1 on"_s,
        u"input 4 on"_s, u"relay 1 off"_s } << QStringList { u"Relay 1 off, Input 4 on"_s };
    QTest::newRow("a report that repeats is no change")
        << QStringList { u"input 1 on"_s, u"input 1 on"_s } << QStringList { u"Input 1 on"_s };
    QTest::newRow("the temperature is not said")
        << QStringList { u"temp 25"_s, u"temp 26"_s } << QStringList();
}

void tst_BoardAnnouncer::announces()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, expected);

    QWidget window;
    window.show();
    window.activateWindow();
    // The announcer stays silent for an inactive window, so the reports must wait until the
    // activation has really happened.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    BoardState board;
    BoardAnnouncer announcer(&board, &window, 50);
    QSignalSpy spy(&announcer, &BoardAnnouncer::announced);
    QVERIFY(spy.isValid());
    for (const QString &report : reports) {
        // "relay 1 on" splits into kind, number and state. A temperature has just two words, so
        // the third is read only in the relay and input branches.
        const QStringList words = report.split(u' ');
        if (words.at(0) == u"relay")
            board.reportRelay(words.at(1).toInt(), words.at(2) == u"on");
        else if (words.at(0) == u"input")
            board.reportInput(words.at(1).toInt(), words.at(2) == u"on");
        else
            board.reportTemperature(words.at(1).toInt());
    }
    // Nothing before the window of time ends.
    QCOMPARE(spy.count(), 0);
    if (expected.isEmpty()) {
        // Silence gives no signal to wait for, so the event loop runs for 200 ms and the count is
        // checked again.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        return;
    }
    // Keeps the event loop running until the count matches or the wait times out. Three changes
    // said together must arrive as one signal, not three.
    QTRY_COMPARE(spy.count(), expected.size());
    QStringList said;
    for (const QList<QVariant> &arguments : std::as_const(spy))
        said << arguments.at(0).toString();
    QCOMPARE(said, expected);
}

void tst_BoardAnnouncer::nothingWhileTheWindowIsInactive()
{
    // Never shown, so it can't be the active window when the input changes.
    QWidget window;
    BoardState board;
    BoardAnnouncer announcer(&board, &window, 20);
    QSignalSpy spy(&announcer, &BoardAnnouncer::announced);
    QVERIFY(spy.isValid());
    board.reportInput(2, true);
    QTest::qWait(150);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(tst_BoardAnnouncer)
#include "tst_boardannouncer.moc"
