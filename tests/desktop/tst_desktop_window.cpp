#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "westonsession.h"
#include "xsession.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString title = u"Tervane Control"_s;
// The application title, which captions the notices and error reports.
const QString applicationTitle = u"tervane-panel"_s;

// "Disconnected" in red at the start; the port's name in lime once
// connected, which is wider.
constexpr QRect disconnectedStatusText = statusText(78);
constexpr QRect connectedStatusText = statusText(120);

} // namespace

// The real panel's window on the desktop that TERVANE_DESKTOP names: "x11",
// an X session under Xvfb without a window manager, or "wayland", a native
// Wayland client of a headless Weston (at scale 1). Its size and place, what
// it shows, its Exit button and the desktop's close request, also while a
// notice is open; a fresh session for each test function. Where the desktops
// differ, a table column says how.
class tst_DesktopWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowShowsItsClientAreaAndExitEndsWithZero_data();
    void windowShowsItsClientAreaAndExitEndsWithZero();
    void closeRequestWhileConnectedEndsWithZeroAndFreesThePort_data();
    void closeRequestWhileConnectedEndsWithZeroAndFreesThePort();
    void qtOptionsOnTheCommandLineChangeNothing_data();
    void qtOptionsOnTheCommandLineChangeNothing();

private:
    // One row: the window's outside size as this desktop has it, and
    // whether the desktop honours the window's place.
    void addThisDesktopsRow() const;
    void startPanel(const QStringList &arguments = {});
    void checkWindowShownAsThisDesktopShowsIt();
    qint64 pid() const { return m_panel->processId(); }

    QString m_desktop;
    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
};

void tst_DesktopWindow::initTestCase()
{
    m_desktop = qEnvironmentVariable("TERVANE_DESKTOP");
    QVERIFY2(m_desktop == u"x11" || m_desktop == u"wayland",
        qPrintable(u"TERVANE_DESKTOP is \"%1\", not x11 or wayland"_s.arg(m_desktop)));
}

void tst_DesktopWindow::init()
{
    if (m_desktop == u"x11")
        m_session = std::make_unique<XSession>();
    else
        m_session = std::make_unique<WestonSession>(1);
    QVERIFY2(m_session->isValid(), qPrintable(m_desktop + u": the session did not start"_s));
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_DesktopWindow::cleanup()
{
    m_panel.reset();
    m_board.reset();
    m_session.reset();
}

void tst_DesktopWindow::addThisDesktopsRow() const
{
    QTest::addColumn<QSize>("outsideSize");
    QTest::addColumn<bool>("placeHonoured");
    if (m_desktop == u"x11") {
        // No window manager: the window is the client area, at its place.
        QTest::newRow("x11, no window manager") << panelClientSize << true;
    } else {
        // The client area in the panel's own 4-pixel frame with a 19-pixel
        // caption bar; the compositor places the window.
        QTest::newRow("wayland, the panel's own frame") << QSize(531, 336) << false;
    }
}

void tst_DesktopWindow::startPanel(const QStringList &arguments)
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    // Nothing to configure for the desktop: the session's environment alone.
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment, arguments));
    QVERIFY2(m_panel->waitForWindow(), "the panel's window did not appear");
}

// The window at its outside size, and at its place where the desktop
// honours it (the row of addThisDesktopsRow).
void tst_DesktopWindow::checkWindowShownAsThisDesktopShowsIt()
{
    QFETCH(QSize, outsideSize);
    QFETCH(bool, placeHonoured);
    QTRY_COMPARE(m_session->shownWindowGeometry(pid(), title).size(), outsideSize);
    if (placeHonoured)
        QTRY_COMPARE(m_session->shownWindowGeometry(pid(), title).topLeft(), panelPlace);
}

void tst_DesktopWindow::windowShowsItsClientAreaAndExitEndsWithZero_data()
{
    addThisDesktopsRow();
}

void tst_DesktopWindow::windowShowsItsClientAreaAndExitEndsWithZero()
{
    startPanel();
    checkWindowShownAsThisDesktopShowsIt();
    if (QTest::currentTestFailed())
        return;

    // The red status text sits at its place in the client area.
    const QImage shot = m_session->clientAreaShot(pid(), title);
    QCOMPARE(shot.size(), panelClientSize);
    QVERIFY2(countPixels(shot, disconnectedStatusText, qRgb(255, 0, 0)) > 10, "no red status text");

    m_session->clickAt(pid(), title, exitButton);
    QVERIFY2(m_panel->waitForFinished(15000), "the Exit button did not end the panel");
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
    QCOMPARE(m_board->received(0, 50), QByteArray());
}

void tst_DesktopWindow::closeRequestWhileConnectedEndsWithZeroAndFreesThePort_data()
{
    QTest::addColumn<bool>("noticeOpen");
    QTest::newRow("nothing else open") << false;
    QTest::newRow("a notice open") << true;
}

void tst_DesktopWindow::closeRequestWhileConnectedEndsWithZeroAndFreesThePort()
{
    QFETCH(bool, noticeOpen);
    startPanel();
    m_session->clickAt(pid(), title, com1Radio);
    m_session->clickAt(pid(), title, connectButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_board->lockFilePath()), 10000);
    // QSerialPort takes the lock before it opens and sets up the device; the
    // status line says Connected (in lime) once the port is open.
    QTRY_VERIFY_WITH_TIMEOUT(
        countPixels(m_session->clientAreaShot(pid(), title), connectedStatusText, qRgb(0, 255, 0))
            > 10,
        15000);
    if (noticeOpen) {
        // Connect again: "Port Already Open", in a box captioned with the
        // application title.
        m_session->clickAt(pid(), title, connectButton);
        QVERIFY2(
            m_session->waitForShownWindow(pid(), applicationTitle, 20000), "no notice appeared");
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (m_desktop == u"wayland") {
            // From Qt 6.8 on, Qt's Wayland client hands the compositor's
            // close request to a window that a box blocks to Qt's own event
            // handling, which drops it before the panel can see it: the
            // panel goes on, the notice stays, and once it is answered (the
            // keyboard focus is in the box the compositor mapped last) a
            // close request ends it.
            QVERIFY(m_session->requestClose(pid(), title));
            QVERIFY(!m_panel->waitForFinished(2000));
            QVERIFY(m_session->waitForShownWindow(pid(), applicationTitle, 20000));
            m_session->typeReturn(pid(), applicationTitle);
            QTRY_VERIFY_WITH_TIMEOUT(
                !m_session->waitForShownWindow(pid(), applicationTitle, 200), 10000);
        }
#endif
    }

    QVERIFY(m_session->requestClose(pid(), title));
    QVERIFY2(m_panel->waitForFinished(15000), "the panel did not end on the close request");
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
    QVERIFY(!QFile::exists(m_board->lockFilePath()));
    QCOMPARE(m_board->received(0, 50), QByteArray());
}

void tst_DesktopWindow::qtOptionsOnTheCommandLineChangeNothing_data()
{
    addThisDesktopsRow();
}

void tst_DesktopWindow::qtOptionsOnTheCommandLineChangeNothing()
{
    startPanel();
    checkWindowShownAsThisDesktopShowsIt();
    if (QTest::currentTestFailed())
        return;
    // The pointer left over a button would show that button's frame.
    m_session->movePointerOff(pid(), title);
    QImage plain;
    QTRY_VERIFY_WITH_TIMEOUT(!(plain = m_session->clientAreaShot(pid(), title)).isNull()
            && countPixels(plain, disconnectedStatusText, qRgb(255, 0, 0)) > 10,
        10000);
    m_session->clickAt(pid(), title, exitButton);
    QVERIFY(m_panel->waitForFinished(15000));
    // The next window may open where this one was, under the pointer left
    // over its Exit button.
    m_session->movePointerOff(pid(), title);

    // Qt's own options: another title, place and size, a mirrored layout,
    // another style. The panel reads no command line, so none of them may
    // reach Qt.
    startPanel({ u"-qwindowtitle"_s, u"Other"_s, u"-qwindowgeometry"_s, u"200x100+0+0"_s,
        u"-reverse"_s, u"-style"_s, u"windows"_s });
    QVERIFY2(m_session->shownWindowGeometry(pid(), u"Other"_s).isEmpty(), "the title changed");
    checkWindowShownAsThisDesktopShowsIt();
    if (QTest::currentTestFailed())
        return;
    m_session->movePointerOff(pid(), title);
    QImage shot;
    QTRY_VERIFY2_WITH_TIMEOUT((shot = m_session->clientAreaShot(pid(), title)) == plain,
        "the window looks different", 10000);
    m_session->clickAt(pid(), title, exitButton);
    QVERIFY(m_panel->waitForFinished(15000));
    QCOMPARE(m_panel->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_DesktopWindow)
#include "tst_desktop_window.moc"
