#include "networkline.h"
#include "panelcontrols.h"
#include "panelprocess.h"
#include "paneltree.h"
#include "ptyboard.h"
#include "readersession.h"
#include "scriptedboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString noticeTitle = u"tervane-panel"_s;

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

} // namespace

// A board on another machine, reached as users reach one: ser2net serves its
// line on the network, socat makes a local device that Com1 names, and the
// real panel under Xvfb is worked with the pointer and read as a screen
// reader reads it. Everything stays on 127.0.0.1.
class tst_E2eRemote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void relayButtonsReachTheBoardAndItsReportsShow_data();
    void relayButtonsReachTheBoardAndItsReportsShow();
    void socatEndedIsADeviceGone();
    void socatStartedAgainIsTheDeviceBack();

private:
    // The message boxes the panel shows now.
    int boxesShown() const { return int(m_reader->session().visibleWindows(noticeTitle).size()); }
    // Presses a button and waits for the screen reader to hear the name.
    bool pressAndHear(QPoint button, const QString &name);

    std::unique_ptr<ReaderSession> m_reader;
    // tervane-board-sim answering relay commands with their reports, as the
    // board does, and recording every byte that arrives. Its empty script is
    // done at the first opening of its device.
    std::unique_ptr<ScriptedBoard> m_board;
    std::unique_ptr<Ser2netServer> m_ser2net;
    std::unique_ptr<QTemporaryDir> m_linkDir;
    std::unique_ptr<SocatLink> m_socat;
    QString m_target;
};

bool tst_E2eRemote::pressAndHear(QPoint button, const QString &name)
{
    if (!m_reader->access().startWatching(m_reader->pid()))
        return false;
    m_reader->session().click(m_reader->window(), button);
    const bool heard = m_reader->access().waitForEvent({ u"name"_s, name, false }, waitMs);
    m_reader->access().stopWatching();
    return heard;
}

// The whole way, up and connected: the board, ser2net serving its line,
// socat's link in a private folder, the panel on Com1 through the link.
void tst_E2eRemote::init()
{
    m_reader = std::make_unique<ReaderSession>();
    QVERIFY2(m_reader->isValid(), qPrintable(m_reader->errorString()));

    m_board = std::make_unique<ScriptedBoard>(
        testLocation("TERVANE_BOARD_SIM_PATH"), "# answers only\n", QStringList { u"--answer"_s });
    QVERIFY2(!m_board->device().isEmpty(), "the simulated board did not start");
    m_ser2net = std::make_unique<Ser2netServer>(m_board->device());
    QVERIFY2(m_ser2net->isValid(), qPrintable(m_ser2net->log()));
    m_linkDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_linkDir->isValid());
    m_socat = std::make_unique<SocatLink>(m_linkDir->filePath(u"com1"_s), m_ser2net->port());
    QVERIFY2(m_socat->start(), "socat did not make its link and connect");
    m_target = m_socat->target();
    // ser2net opens the board's line when socat connects.
    QVERIFY2(waitFor([this] { return m_board->scriptDone(); }, waitMs, pollMs),
        "ser2net did not open the board's line");

    QProcessEnvironment environment;
    environment.insert(u"TERVANE_COM1"_s, m_socat->link());
    QVERIFY2(m_reader->start(environment), qPrintable(m_reader->errorString()));

    m_reader->session().click(m_reader->window(), com1Radio);
    QVERIFY2(pressAndHear(connectButton, u"Connected: Com1"_s), "no \"Connected: Com1\"");
    QVERIFY(LockedBy(m_target, m_reader->pid()));
    QCOMPARE(boxesShown(), 0);
    QCOMPARE(m_board->received(), QByteArray());
}

void tst_E2eRemote::cleanup()
{
    if (QTest::currentTestFailed() && m_ser2net)
        qWarning("ser2net's output:\n%s", qPrintable(m_ser2net->log()));
    if (m_reader)
        m_reader->end(m_target);
    m_socat.reset();
    m_linkDir.reset();
    m_ser2net.reset();
    m_board.reset();
    m_reader.reset();
    m_target.clear();
}

void tst_E2eRemote::relayButtonsReachTheBoardAndItsReportsShow_data()
{
    QTest::addColumn<int>("relay");
    QTest::newRow("relay 1") << 1;
    QTest::newRow("relay 4") << 4;
}

void tst_E2eRemote::relayButtonsReachTheBoardAndItsReportsShow()
{
    QFETCH(int, relay);
    const QString name = u"Relay"_s + QString::number(relay);
    // Relay n on is "n", off is "n+4"; the board answers each with the same
    // character as its report, and only the report turns the label.
    const QByteArray on(1, char('0' + relay));
    const QByteArray off(1, char('0' + relay + 4));

    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    m_reader->session().click(m_reader->window(), relayOnButton(relay));
    waitFor([this] { return !m_board->received().isEmpty(); }, waitMs, pollMs);
    QCOMPARE(m_board->received(), on);
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, name + u" On"_s, false }, waitMs),
        "the relay's report did not show");
    m_reader->access().stopWatching();

    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    m_reader->session().click(m_reader->window(), relayOffButton(relay));
    waitFor([this] { return m_board->received().size() > 1; }, waitMs, pollMs);
    QCOMPARE(m_board->received(), on + off);
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, name + u" Off"_s, false }, waitMs),
        "the relay's report did not show");
    m_reader->access().stopWatching();

    QCOMPARE(boxesShown(), 0);
    QVERIFY(m_reader->labels().contains(u"Connected: Com1"_s));
}

void tst_E2eRemote::socatEndedIsADeviceGone()
{
    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    m_socat->stop();
    QVERIFY(!QFileInfo::exists(m_socat->link()));
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, u"Disconnected"_s, false }, waitMs),
        "no \"Disconnected\"");
    m_reader->access().stopWatching();

    // One box says what went, naming the link and the terminal it led to;
    // the panel let go of the device.
    QVERIFY2(waitFor([this] { return boxesShown() > 0; }, waitMs, pollMs), "no box");
    const QString gone = u"Com1 (%1, which is %2) is gone: "_s.arg(m_socat->link(), m_target);
    QStringList now = m_reader->labels();
    const QStringList reports = now.filter(gone);
    QVERIFY2(
        reports.size() == 1 && reports.constFirst().startsWith(gone), qPrintable(now.join(u'\n')));
    QVERIFY(now.contains(u"Disconnected"_s));
    QCOMPARE(boxesShown(), 1);
    QVERIFY(!LockedBy(m_target, m_reader->pid()));

    const QList<quint32> boxes = m_reader->session().visibleWindows(noticeTitle);
    QCOMPARE(boxes.size(), 1);
    m_reader->session().pressKey(boxes.constFirst(), u"Return"_s);
    QVERIFY2(waitFor([this] { return boxesShown() == 0; }, waitMs, pollMs),
        "Return did not close the box");
    now = m_reader->labels();
    QVERIFY(now.filter(gone).isEmpty());
    QVERIFY(now.contains(u"Disconnected"_s));
    QCOMPARE(boxesShown(), 0);
    QCOMPARE(m_reader->process().state(), QProcess::Running);
}

void tst_E2eRemote::socatStartedAgainIsTheDeviceBack()
{
    // The link goes with socat and the panel reports the device gone once.
    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    m_socat->stop();
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, u"Disconnected"_s, false }, waitMs),
        "no \"Disconnected\"");
    m_reader->access().stopWatching();
    QVERIFY2(waitFor([this] { return boxesShown() > 0; }, waitMs, pollMs), "no box");
    const QList<quint32> boxes = m_reader->session().visibleWindows(noticeTitle);
    QCOMPARE(boxes.size(), 1);
    m_reader->session().pressKey(boxes.constFirst(), u"Return"_s);
    QVERIFY2(waitFor([this] { return boxesShown() == 0; }, waitMs, pollMs),
        "Return did not close the box");

    // socat again: the same link, now to another terminal. The panel opens
    // it by itself, with no press and no box.
    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    QVERIFY2(m_socat->start(), "socat did not make its link and connect again");
    const QString target = m_socat->target();
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, u"Connected: Com1"_s, false }, waitMs),
        "the panel did not connect again by itself");
    m_reader->access().stopWatching();
    m_target = target;
    QVERIFY(LockedBy(target, m_reader->pid()));
    QCOMPARE(boxesShown(), 0);

    // The board is reached again, and its report shows.
    QVERIFY(m_reader->access().startWatching(m_reader->pid()));
    m_reader->session().click(m_reader->window(), relayOnButton(3));
    waitFor([this] { return !m_board->received().isEmpty(); }, waitMs, pollMs);
    QCOMPARE(m_board->received(), QByteArray("3"));
    QVERIFY2(m_reader->access().waitForEvent({ u"name"_s, u"Relay3 On"_s, false }, waitMs),
        "the relay's report did not show");
    m_reader->access().stopWatching();
    QCOMPARE(boxesShown(), 0);
    QVERIFY(m_reader->labels().contains(u"Connected: Com1"_s));
}

QTEST_GUILESS_MAIN(tst_E2eRemote)
#include "tst_e2e_remote.moc"
