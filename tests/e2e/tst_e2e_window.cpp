/*
 * Starts the real panel in an X session without a window manager and checks its window from
 * outside, by geometry, pixels, exit code and the bytes that reach the board. Qt Test calls init()
 * before each test and cleanup() after it, so every test gets a fresh session and board, while
 * startPanel() launches the panel when the test is ready. The tests then wait for the window by
 * its title and click at fixed client coordinates.
 */
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "xsession.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;

// Client coordinates of the controls the tests press.
constexpr QPoint com1Radio(8 + 63 + 10, 8 + 21);
constexpr QPoint connectButton(352 + 24, 8 + 16);
constexpr QPoint exitButton(480 + 12, 8 + 16);
const QRect statusText(64, 288, 78, 13);

} // namespace

class tst_E2eWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void windowAppearsAtItsPlaceAndExitEndsWithZero();
    void connectedPanelClosesOnACloseRequest();
    void qtOptionsOnTheCommandLineChangeNothing();

private:
    void startPanel(const QStringList &arguments = {});
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
};

void tst_E2eWindow::init()
{
    // The old session goes first: assignment alone would start the new one while the old one still
    // existed.
    m_session.reset();
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
    m_board = std::make_unique<PtyBoard>();
}

void tst_E2eWindow::cleanup()
{
    // The panel runs inside the session, so it ends before the session does. The board stays until
    // init() replaces it.
    m_panel.reset();
    m_session.reset();
}

// Needs the session and board from init(). A second call in one test reuses both, so two launches
// can be compared under the same conditions.
void tst_E2eWindow::startPanel(const QStringList &arguments)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment, arguments));
}

void tst_E2eWindow::windowAppearsAtItsPlaceAndExitEndsWithZero()
{
    startPanel();
    const quint32 window = m_session->waitForWindow(title);
    QVERIFY2(window != 0, "the panel's window did not appear");
    QTRY_COMPARE(m_session->windowGeometry(window), QRect(323, 113, 523, 309));

    const QImage shot = m_session->screenshot(window);
    QCOMPARE(shot.size(), QSize(523, 309));
    QVERIFY2(countPixels(shot, statusText, qRgb(255, 0, 0)) > 10, "no red status text");

    m_session->click(window, exitButton);
    QVERIFY(m_panel->waitForFinished(10000));
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
    // Opening and leaving the panel without connecting sends the board nothing.
    QCOMPARE(m_board->received(0, 50), QByteArray());
}

void tst_E2eWindow::connectedPanelClosesOnACloseRequest()
{
    startPanel();
    const quint32 window = m_session->waitForWindow(title);
    QVERIFY(window != 0);
    m_session->click(window, com1Radio);
    m_session->click(window, connectButton);
    // The lock file shows that the port is open, and the lime text that the window says so. Both
    // must hold before the close request, or the test would not cover a connected panel.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_board->lockFilePath()), 5000);
    // The connected text is longer than the first one, so the area grows by 40 pixels to the
    // right, from 78 to 118 wide.
    QTRY_VERIFY_WITH_TIMEOUT(countPixels(m_session->screenshot(window),
                                 statusText.adjusted(0, 0, 40, 0), qRgb(0, 255, 0))
            > 10,
        5000);

    QVERIFY(m_session->requestClose(window));
    QVERIFY(m_panel->waitForFinished(10000));
    QCOMPARE(m_panel->exitCode(), 0);
    // The lock file must be gone once the process has ended, so closing the window also released
    // the port.
    QVERIFY(!QFile::exists(m_board->lockFilePath()));
    QCOMPARE(m_board->received(0, 50), QByteArray());
}

void tst_E2eWindow::qtOptionsOnTheCommandLineChangeNothing()
{
    startPanel();
    quint32 window = m_session->waitForWindow(title);
    QVERIFY(window != 0);
    QTRY_COMPARE(m_session->windowGeometry(window), QRect(323, 113, 523, 309));
    QImage plain;
    // The assignment inside the condition keeps the last screenshot tried. Waiting for the red
    // status text means that the reference image is of a painted window, not a blank one.
    QTRY_VERIFY_WITH_TIMEOUT(!(plain = m_session->screenshot(window)).isNull()
            && countPixels(plain, statusText, qRgb(255, 0, 0)) > 10,
        10000);
    m_session->click(window, exitButton);
    QVERIFY(m_panel->waitForFinished(10000));
    // The next window opens where this one was: the pointer left over its
    // Exit button would show that button's frame.
    m_session->movePointerToCorner();

    // Qt's own options: another title, place and size, a mirrored layout,
    // another style. The panel reads no command line, so none of them may
    // reach Qt.
    startPanel({ u"-qwindowtitle"_s, u"Other"_s, u"-qwindowgeometry"_s, u"200x100+0+0"_s,
        u"-reverse"_s, u"-style"_s, u"windows"_s });
    window = m_session->waitForWindow(title);
    QVERIFY2(window != 0, "the window's title changed");
    QVERIFY(m_session->visibleWindows(u"Other"_s).isEmpty());
    QTRY_COMPARE(m_session->windowGeometry(window), QRect(323, 113, 523, 309));
    QImage shot;
    // Every pixel must match, so a mirrored layout or another style would fail here even with
    // title and geometry unchanged. Retrying gives the window time to finish painting.
    QTRY_VERIFY2_WITH_TIMEOUT(
        (shot = m_session->screenshot(window)) == plain, "the window looks different", 10000);
    m_session->click(window, exitButton);
    QVERIFY(m_panel->waitForFinished(10000));
    QCOMPARE(m_panel->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_E2eWindow)
#include "tst_e2e_window.moc"
