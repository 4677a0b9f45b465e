#include "panelcontrols.h"
#include "panelprocess.h"
#include "pixelcount.h"
#include "ptyboard.h"
#include "waitfor.h"
#include "xsession.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The real panel under the window managers that users run: a light one
// (Openbox) and a big desktop's (KWin on X11), each started by the test in
// its own X server.

namespace {

const QString title = u"Tervane Control"_s;
const QString noticeTitle = u"tervane-panel"_s;
constexpr char plainWindowOption[] = "--plain-window";

constexpr QRgb lime = qRgb(0, 255, 0);
constexpr int waitMs = 30000;

struct Manager {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

Manager managerNamed(const QString &name)
{
    if (name == u"Openbox")
        return { u"openbox"_s, { u"--sm-disable"_s }, {} };
    // Compositing off, as on a plain X server, and no restart by KDE's crash
    // handler.
    QProcessEnvironment environment;
    environment.insert(u"KWIN_COMPOSE"_s, u"N"_s);
    environment.insert(u"KDE_DEBUG"_s, u"1"_s);
    return { u"kwin_x11"_s, {}, environment };
}

// Bytes the board has sent that the panel has not read yet.
int waitingForThePanel(int deviceFd)
{
    int count = 0;
    return ::ioctl(deviceFd, FIONREAD, &count) == 0 ? count : -1;
}

} // namespace

class tst_E2eWindowManagers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void captionBarShowsTheTitle_data() { managers(); }
    void captionBarShowsTheTitle();
    void closeRequestEndsTheProgram_data();
    void closeRequestEndsTheProgram();
    void minimisedPanelKeepsPolling_data() { managers(); }
    void minimisedPanelKeepsPolling();
    void movedAndResizedByTheManager_data() { managers(); }
    void movedAndResizedByTheManager();

private:
    void managers();
    void startSession();
    void startPanel();
    // Both of the above; false when either failed the test.
    bool startPanelUnderManager();
    void connectCom1();
    QImage captionOf(quint32 window) const;

    std::unique_ptr<XSession> m_session;
    std::unique_ptr<PtyBoard> m_board;
    std::unique_ptr<PanelProcess> m_panel;
    quint32 m_window = 0;
};

void tst_E2eWindowManagers::managers()
{
    QTest::addColumn<QString>("manager");
    QTest::newRow("Openbox") << u"Openbox"_s;
    QTest::newRow("KWin") << u"KWin"_s;
}

void tst_E2eWindowManagers::init()
{
    m_board = std::make_unique<PtyBoard>();
    QVERIFY(m_board->isValid());
}

void tst_E2eWindowManagers::cleanup()
{
    m_panel.reset();
    m_window = 0;
    m_session.reset();
    m_board.reset();
}

void tst_E2eWindowManagers::startSession()
{
    QFETCH(QString, manager);
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
    const Manager wm = managerNamed(manager);
    QVERIFY2(m_session->startWindowManager(wm.program, wm.arguments, wm.environment),
        qPrintable(manager + u" did not start"_s));
    QCOMPARE(m_session->windowManagerName(), manager);
}

void tst_E2eWindowManagers::startPanel()
{
    m_panel = std::make_unique<PanelProcess>(*m_session);
    QProcessEnvironment environment = m_session->panelEnvironment();
    environment.insert(u"TERVANE_COM1"_s, m_board->path());
    QVERIFY(m_panel->launch(environment));
    m_window = m_session->waitForWindow(title, waitMs);
    QVERIFY2(m_window != 0, "the panel's window did not appear");
    // Managed: framed and given the focus.
    QVERIFY2(waitFor([this] { return m_session->frameExtents(m_window).top() > 0; }, waitMs),
        "the window manager drew no caption bar");
}

bool tst_E2eWindowManagers::startPanelUnderManager()
{
    startSession();
    if (QTest::currentTestFailed())
        return false;
    startPanel();
    return !QTest::currentTestFailed();
}

void tst_E2eWindowManagers::connectCom1()
{
    m_session->click(m_window, com1Radio);
    m_session->click(m_window, connectButton);
    QVERIFY2(waitFor([this] { return QFile::exists(m_board->lockFilePath()); }, waitMs),
        "the panel did not open Com1");
}

// The caption bar of the window as the manager draws it, while the window
// is the active one.
QImage tst_E2eWindowManagers::captionOf(quint32 window) const
{
    waitFor(
        [&] {
            return m_session->rootProperty(u"_NET_ACTIVE_WINDOW"_s)
                .endsWith(u"0x"_s + QString::number(window, 16));
        },
        waitMs);
    const QRect client = m_session->windowGeometry(window);
    const QMargins frame = m_session->frameExtents(window);
    const QRect caption(client.left() - frame.left(), client.top() - frame.top(),
        client.width() + frame.left() + frame.right(), frame.top());
    return m_session->screenshotOfScreen().copy(caption);
}

void tst_E2eWindowManagers::captionBarShowsTheTitle()
{
    if (!startPanelUnderManager())
        return;
    // Every command of the manager stays allowed.
    const QString actions = m_session->windowProperty(m_window, u"_NET_WM_ALLOWED_ACTIONS"_s);
    for (const char *action :
        { "CLOSE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "MOVE", "RESIZE" })
        QVERIFY2(actions.contains(u"_NET_WM_ACTION_"_s + QString::fromLatin1(action)),
            qPrintable(u"not allowed: "_s + QString::fromLatin1(action)));
    const QImage panelCaption = captionOf(m_window);
    QVERIFY(!panelCaption.isNull());
    m_panel->end();

    // A plain window of this program's own with the same title and size:
    // the manager's usual caption bar. This one's icon is the default one,
    // so the left end, where managers draw the icon, is left out.
    QProcess plain;
    plain.setProcessEnvironment(m_session->environment());
    plain.start(
        QCoreApplication::applicationFilePath(), { QString::fromLatin1(plainWindowOption), title });
    QVERIFY(plain.waitForStarted());
    const quint32 reference = m_session->waitForWindow(title, waitMs);
    QVERIFY(reference != 0);
    QVERIFY(waitFor([&] { return m_session->frameExtents(reference).top() > 0; }, waitMs));
    const QImage plainCaption = captionOf(reference);
    plain.kill();
    plain.waitForFinished();
    QCOMPARE(panelCaption.size(), plainCaption.size());
    const QRect titleAndButtons(panelCaption.width() * 3 / 10, 0,
        panelCaption.width() - panelCaption.width() * 3 / 10, panelCaption.height());
    QVERIFY2(panelCaption.copy(titleAndButtons) == plainCaption.copy(titleAndButtons),
        "the caption bar differs from a plain window's with the same title");
}

void tst_E2eWindowManagers::closeRequestEndsTheProgram_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("noticeOpen");
    QTest::newRow("Openbox") << u"Openbox"_s << false;
    QTest::newRow("Openbox, notice open") << u"Openbox"_s << true;
    QTest::newRow("KWin") << u"KWin"_s << false;
    QTest::newRow("KWin, notice open") << u"KWin"_s << true;
}

void tst_E2eWindowManagers::closeRequestEndsTheProgram()
{
    QFETCH(bool, noticeOpen);
    if (!startPanelUnderManager())
        return;
    connectCom1();
    if (QTest::currentTestFailed())
        return;
    if (noticeOpen) {
        m_session->click(m_window, noneRadio);
        m_session->click(m_window, connectButton);
        QVERIFY2(m_session->waitForWindow(noticeTitle, waitMs) != 0, "no notice appeared");
    }

    // As a taskbar asks: _NET_CLOSE_WINDOW to the manager, which passes it
    // on to the window.
    m_session->run(u"wmctrl"_s, { u"-F"_s, u"-c"_s, title });
    QVERIFY2(m_panel->waitForFinished(waitMs), "the panel did not end");
    QCOMPARE(m_panel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_panel->exitCode(), 0);
    QVERIFY(!QFile::exists(m_board->lockFilePath()));
    QCOMPARE(m_board->received(0, 100), QByteArray());
}

void tst_E2eWindowManagers::minimisedPanelKeepsPolling()
{
    startSession();
    if (QTest::currentTestFailed())
        return;
    // Opened before the panel takes the device for itself: the count of
    // bytes waiting on it tells when the panel has read them.
    const int device
        = ::open(QFile::encodeName(m_board->path()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(device >= 0);
    const auto closeDevice = qScopeGuard([device] { ::close(device); });
    startPanel();
    if (QTest::currentTestFailed())
        return;
    connectCom1();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(countPixels(m_session->screenshot(m_window), relayLabel(1), lime), 0);

    m_session->run(u"xdotool"_s, { u"windowminimize"_s, u"--sync"_s, QString::number(m_window) });
    const auto minimised = [this] {
        return m_session->windowProperty(m_window, u"_NET_WM_STATE"_s)
            .contains(u"_NET_WM_STATE_HIDDEN"_s);
    };
    QVERIFY2(waitFor(minimised, waitMs), "the window was not minimised");
    QVERIFY(m_session->visibleWindows(title).isEmpty());

    // Relay 1 on, with a filler byte: one report per poll.
    m_board->send(QByteArray("1\0", 2));
    QVERIFY2(waitFor([device] { return waitingForThePanel(device) == 0; }, waitMs),
        "the minimised panel did not read the report");
    QVERIFY(minimised());

    m_session->run(u"wmctrl"_s, { u"-i"_s, u"-a"_s, QString::number(m_window) });
    QVERIFY2(waitFor([this] { return !m_session->visibleWindows(title).isEmpty(); }, waitMs),
        "the window was not restored");
    QVERIFY(!minimised());
    QVERIFY2(waitFor(
                 [this] {
                     return countPixels(m_session->screenshot(m_window), relayLabel(1), lime) > 10;
                 },
                 waitMs),
        "the report read while minimised does not show");
}

void tst_E2eWindowManagers::movedAndResizedByTheManager()
{
    if (!startPanelUnderManager())
        return;
    const QRect before = m_session->windowGeometry(m_window);
    QCOMPARE(before.size(), panelClientSize);
    const QImage fullSize = m_session->screenshot(m_window);

    // Dragged by the caption bar, well away from any button.
    const QMargins frame = m_session->frameExtents(m_window);
    const QPoint grip(before.left() + before.width() / 3, before.top() - frame.top() / 2);
    const QPoint delta(100, 50);
    const auto at = [](QPoint point) {
        return QStringList { QString::number(point.x()), QString::number(point.y()) };
    };
    m_session->run(u"xdotool"_s, QStringList { u"mousemove"_s } + at(grip));
    m_session->run(u"xdotool"_s, { u"mousedown"_s, u"1"_s });
    m_session->run(u"xdotool"_s, QStringList { u"mousemove"_s } + at(grip + QPoint(10, 10)));
    m_session->run(u"xdotool"_s, QStringList { u"mousemove"_s } + at(grip + delta));
    m_session->run(u"xdotool"_s, { u"mouseup"_s, u"1"_s });
    QVERIFY2(
        waitFor([&] { return m_session->windowGeometry(m_window) == before.translated(delta); },
            waitMs),
        "the caption bar did not move the window");

    // Made smaller than its controls through the manager.
    m_session->run(u"wmctrl"_s,
        { u"-i"_s, u"-r"_s, QString::number(m_window), u"-e"_s, u"0,-1,-1,400,200"_s });
    QVERIFY2(waitFor([&] { return m_session->windowGeometry(m_window).size() == QSize(400, 200); },
                 waitMs),
        "the window was not resized");
    QImage small;
    // The controls keep their places; scroll bars take the right and bottom
    // edges, where the full-size window shows the plain window colour.
    const QRect controls(0, 60, 360, 110);
    const QRect rightEdge(400 - 6, 60, 6, 110);
    const QRect bottomEdge(0, 200 - 6, 360, 6);
    QVERIFY(waitFor(
        [&] {
            small = m_session->screenshot(m_window);
            return small.size() == QSize(400, 200)
                && small.copy(controls) == fullSize.copy(controls);
        },
        waitMs));
    QVERIFY2(small.copy(rightEdge) != fullSize.copy(rightEdge), "no vertical scroll bar");
    QVERIFY2(small.copy(bottomEdge) != fullSize.copy(bottomEdge), "no horizontal scroll bar");
}

// With --plain-window TITLE the program shows an ordinary window with that
// title, the panel's size and place, until it is killed.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], plainWindowOption) == 0) {
        QApplication application(argc, argv);
        QWidget window;
        window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
        window.resize(panelClientSize);
        window.move(panelPlace);
        window.show();
        return application.exec();
    }
    QCoreApplication application(argc, argv);
    tst_E2eWindowManagers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_windowmanagers.moc"
