#include "boardprocess.h"
#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "scriptedboard.h"
#include "testlocation.h"
#include "waitfor.h"
#include "xsession.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
const QString boxTitle = u"tervane-panel"_s;

// Room for "Connected: Com1".
constexpr QRect statusArea = statusText(130);

constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb lime = qRgb(0, 255, 0);

constexpr int pollMs = 30;
constexpr int waitMs = 10000;

// The automatic board behind a stable link, which vanishes (SIGUSR1) and
// comes back under the same link (SIGUSR2); each is told on its stdout.
class VanishingBoard {
public:
    explicit VanishingBoard(int unreadableMs)
        : m_board(testLocation("TERVANE_BOARD_SIM_PATH"),
            { u"--quiet"_s, u"--link"_s, link(), u"--input-interval"_s, u"0"_s,
                u"--unreadable-for"_s, QString::number(unreadableMs) },
            QProcess::ForwardedErrorChannel)
    {
        m_device = m_board.readLine(waitMs);
    }

    QString link() const { return m_dir.filePath(u"board"_s); }
    QString device() const { return m_device; }

    bool vanish() { return m_board.signal(SIGUSR1) && m_board.readLine(waitMs) == u"vanished"; }
    bool comeBack()
    {
        if (!m_board.signal(SIGUSR2))
            return false;
        const QString line = m_board.readLine(waitMs);
        if (!line.startsWith(u"returned "))
            return false;
        m_device = line.mid(9);
        return true;
    }

private:
    QTemporaryDir m_dir;
    BoardProcess m_board;
    QString m_device;
};

} // namespace

class tst_E2eReconnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void vanishedBoardIsConnectedAgainByItself_data();
    void vanishedBoardIsConnectedAgainByItself();
    void operatorEndsTheWait_data();
    void operatorEndsTheWait();

private:
    void startPanel(const VanishingBoard &board);
    void connectAndVanish(VanishingBoard &board);
    QImage shot() const { return m_session->screenshot(m_window); }
    bool statusShows(QRgb colour) const { return countPixels(shot(), statusArea, colour) > 10; }
    int boxesShown() const { return int(m_session->visibleWindows(boxTitle).size()); }

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PanelProcess> m_panel;
    quint32 m_window = 0;
};

void tst_E2eReconnect::init()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
}

void tst_E2eReconnect::cleanup()
{
    m_panel.reset();
    m_window = 0;
    m_session.reset();
}

// The panel with Com1 on the board's link, without the capabilities that
// let root open a node whatever its mode; setpriv runs it in its own place,
// so the process is the panel's.
void tst_E2eReconnect::startPanel(const VanishingBoard &board)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    m_panel->setWrapper(QString::fromLocal8Bit(TERVANE_SETPRIV_PATH),
        { u"--bounding-set=-dac_override,-dac_read_search"_s, u"--"_s });
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, board.link());
    QVERIFY(m_panel->launch(environment));
    m_window = m_session->waitForWindow(title);
    QVERIFY2(m_window != 0, "the panel's window did not appear");
    QVERIFY2(
        waitFor([this] { return statusShows(red); }, waitMs, pollMs), "no red \"Disconnected\"");
}

// Connects Com1 and pulls the board: the status turns red and one report
// comes up, which stays open.
void tst_E2eReconnect::connectAndVanish(VanishingBoard &board)
{
    QVERIFY2(!board.device().isEmpty(), "the board did not start");
    startPanel(board);
    if (QTest::currentTestFailed())
        return;
    m_session->click(m_window, com1Radio);
    m_session->click(m_window, connectButton);
    QVERIFY2(waitFor([this] { return statusShows(lime); }, waitMs, pollMs), "no connection");
    QVERIFY(LockedBy(board.device(), m_panel->processId()));

    QVERIFY(board.vanish());
    QVERIFY2(waitFor([this] { return statusShows(red); }, waitMs, pollMs),
        "the status did not turn red");
    QVERIFY2(waitFor([this] { return boxesShown() == 1; }, waitMs, pollMs), "no report");
}

void tst_E2eReconnect::vanishedBoardIsConnectedAgainByItself_data()
{
    QTest::addColumn<int>("unreadableMs");
    QTest::newRow("back at once") << 0;
    QTest::newRow("back unreadable at first, then readable") << 3000;
}

void tst_E2eReconnect::vanishedBoardIsConnectedAgainByItself()
{
    QFETCH(int, unreadableMs);
    VanishingBoard board(unreadableMs);
    connectAndVanish(board);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(board.comeBack());
    if (unreadableMs > 0) {
        // The first opens fail, and quietly. Looked at a third of the way
        // in: the two seconds left cover a loaded machine's delay between
        // the board's return and this test reading of it.
        runEventLoopFor(unreadableMs / 3);
        QVERIFY(statusShows(red));
        QVERIFY(!LockedBy(board.device(), m_panel->processId()));
    }
    QVERIFY2(waitFor([this] { return statusShows(lime); }, waitMs, pollMs),
        "the board was not connected again");
    QVERIFY(LockedBy(board.device(), m_panel->processId()));
    // The report of the loss stays until the operator has read it.
    QCOMPARE(boxesShown(), 1);
    m_session->pressKey(m_session->visibleWindows(boxTitle).constFirst(), u"Return"_s);
    QVERIFY2(waitFor([this] { return boxesShown() == 0; }, waitMs, pollMs), "the report stayed");

    // The board answers on the new device, and its report shows.
    QVERIFY(countPixels(shot(), relayLabel(1), red) > 10);
    m_session->click(m_window, relayOnButton(1));
    QVERIFY2(
        waitFor([this] { return countPixels(shot(), relayLabel(1), lime) > 10; }, waitMs, pollMs),
        "no relay report after the return");
    QCOMPARE(boxesShown(), 0);
    QVERIFY(statusShows(lime));
}

void tst_E2eReconnect::operatorEndsTheWait_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::newRow("Disconnect") << disconnectButton;
    QTest::newRow("another port selected") << com2Radio;
}

void tst_E2eReconnect::operatorEndsTheWait()
{
    QFETCH(QPoint, press);
    VanishingBoard board(0);
    connectAndVanish(board);
    if (QTest::currentTestFailed())
        return;
    m_session->pressKey(m_session->visibleWindows(boxTitle).constFirst(), u"Return"_s);
    QVERIFY2(waitFor([this] { return boxesShown() == 0; }, waitMs, pollMs), "the report stayed");
    m_session->click(m_window, press);

    QVERIFY(board.comeBack());
    runEventLoopFor(1500);
    QVERIFY(statusShows(red));
    QVERIFY(!LockedBy(board.device(), m_panel->processId()));
    QCOMPARE(boxesShown(), 0);
    QCOMPARE(m_panel->state(), QProcess::Running);
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    tst_E2eReconnect test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_reconnect.moc"
