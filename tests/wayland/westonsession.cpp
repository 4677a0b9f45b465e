/*
 * Runs or joins a headless compositor and turns test actions into one-line requests on its control
 * socket. A script starts and stops a compositor the session owns; a joined one is left alone.
 * Window lookups ask the compositor afresh, filter by process and title, and yield a geometry from
 * which client positions become global ones once frameMargins() is taken off. Screenshots go
 * another way, through an outside program run with environment(). The methods share the runtime
 * folder, where the control socket and the screenshot folders lie.
 */
#include "westonsession.h"

#include "testlocation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int leftButton = 272; // BTN_LEFT

QString compositorScript()
{
    return testLocation("TERVANE_COMPOSITOR_SCRIPT");
}

// A script that cannot start, runs past 60 seconds, crashes or exits with a code other than 0
// counts as failed.
bool runScript(const QStringList &arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(compositorScript(), arguments);
    if (!script.waitForFinished(60000)) {
        script.kill();
        script.waitForFinished();
        return false;
    }
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

} // namespace

WestonSession::WestonSession(int scale)
    : m_scale(scale)
{
    QTemporaryDir runtimeDir(QDir::temp().filePath(u"tervane-wayland-XXXXXX"_s));
    // The folder must outlive this local object, since the compositor goes on using it; the
    // destructor removes it.
    runtimeDir.setAutoRemove(false);
    m_runtimeDir = runtimeDir.path();
    m_valid = runScript({ u"start"_s, m_runtimeDir, QString::number(scale),
        testLocation("TERVANE_WESTON_CONTROL_MODULE") });
}

WestonSession::WestonSession(const QString &runtimeDir, int scale)
    : m_scale(scale)
    , m_runtimeDir(runtimeDir)
    , m_owned(false)
{
    // Tells only that the control file is there; whether a compositor answers shows at the first
    // request.
    m_valid = QFile::exists(QDir(runtimeDir).filePath(u"control"_s));
}

std::unique_ptr<WestonSession> WestonSession::running(const QString &runtimeDir)
{
    // The constructor is private, so std::make_unique could not call it. The scale is taken to be
    // 1, and clientAreaShot computes with that.
    return std::unique_ptr<WestonSession>(new WestonSession(runtimeDir, 1));
}

WestonSession::~WestonSession()
{
    if (!m_owned)
        return;
    // Stopping comes before the removal, because the script works on this folder. Both steps also
    // run after a failed start.
    runScript({ u"stop"_s, m_runtimeDir });
    QDir(m_runtimeDir).removeRecursively();
}

QProcessEnvironment WestonSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir);
    // A bare socket name, which Wayland clients look up inside XDG_RUNTIME_DIR, so the two
    // variables belong together.
    environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-tervane"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
        u"unix:path=%1"_s.arg(QDir(m_runtimeDir).filePath(u"bus"_s)));
    environment.insert(u"TERVANE_WAYLAND_SESSION"_s, m_runtimeDir);
    // Keeps a client from falling back to the X11 display of the desktop that runs the tests.
    environment.remove(u"DISPLAY"_s);
    return environment;
}

QProcessEnvironment WestonSession::panelEnvironment() const
{
    QProcessEnvironment environment = this->environment();
    environment.remove(u"QT_QPA_PLATFORM"_s);
    return environment;
}

// Each request opens a connection of its own. Lines that come before "ok" are collected in answer;
// a line starting with "error" ends the request, and so does the ten-second deadline. Lines
// collected before a failure stay in answer, so the result has to be checked where that matters.
bool WestonSession::request(const QString &line, QStringList *answer) const
{
    QLocalSocket socket;
    socket.connectToServer(QDir(m_runtimeDir).filePath(u"control"_s));
    if (!socket.waitForConnected(5000)) {
        qWarning("the compositor's control socket does not answer");
        return false;
    }
    socket.write(line.toUtf8() + '\n');
    socket.waitForBytesWritten(5000);
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!socket.canReadLine() && !socket.waitForReadyRead(100))
            continue;
        while (socket.canReadLine()) {
            // canReadLine() promises a whole line, so the character cut off is its newline.
            const QString text = QString::fromUtf8(socket.readLine()).chopped(1);
            if (text == u"ok")
                return true;
            if (text.startsWith(u"error")) {
                qWarning("compositor: %s: %s", qPrintable(line), qPrintable(text));
                return false;
            }
            if (answer)
                answer->append(text);
        }
    }
    qWarning("compositor: no answer to %s", qPrintable(line));
    return false;
}

QList<WaylandWindow> WestonSession::windows() const
{
    QList<WaylandWindow> windows;
    QStringList lines;
    request(u"windows"_s, &lines);
    for (const QString &line : std::as_const(lines)) {
        // Take "window 812 10 20 308 227 1 0 my app", a tab and "Main form". The part before the
        // tab splits into ten pieces: process 812, a 308 by 227 rectangle at (10, 20), shown, not
        // activated. The pieces from index 8 on are joined again, so an app id may hold spaces;
        // the title is everything after the first tab.
        const QString fields = line.section(u'\t', 0, 0);
        const QStringList parts = fields.split(u' ');
        if (parts.size() < 9 || parts[0] != u"window")
            continue;
        WaylandWindow window;
        window.pid = parts[1].toLongLong();
        window.geometry
            = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
        window.shown = parts[6] == u"1";
        window.activated = parts[7] == u"1";
        window.appId = parts.mid(8).join(u' ');
        window.title = line.section(u'\t', 1);
        windows.append(window);
    }
    return windows;
}

QList<WaylandWindow> WestonSession::windowsOf(qint64 pid) const
{
    QList<WaylandWindow> result;
    for (const WaylandWindow &window : windows()) {
        if (window.pid == pid)
            result.append(window);
    }
    return result;
}

// Asks again after each 50 ms pause until a match has a size as well as the title. On timeout the
// result is a default window, whose empty geometry waitForShownWindow reads as failure.
WaylandWindow WestonSession::waitForWindow(qint64 pid, const QString &title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const WaylandWindow &window : windowsOf(pid)) {
            if (window.shown && window.title == title && !window.geometry.isEmpty())
                return window;
        }
        QThread::msleep(50);
    }
    return WaylandWindow();
}

bool WestonSession::waitForShownWindow(qint64 pid, const QString &title, int timeoutMs) const
{
    return !waitForWindow(pid, title, timeoutMs).geometry.isEmpty();
}

void WestonSession::moveMouse(QPoint global) const
{
    request(u"motion %1 %2"_s.arg(global.x()).arg(global.y()));
}

void WestonSession::press(QPoint global) const
{
    // The button request carries no position, so the pointer has to be there first. A press and a
    // release at different points make a drag.
    moveMouse(global);
    request(u"button %1 1"_s.arg(leftButton));
}

void WestonSession::release(QPoint global) const
{
    moveMouse(global);
    request(u"button %1 0"_s.arg(leftButton));
}

bool WestonSession::pointerGrabbed() const
{
    QStringList answer;
    // A failed request also reads as not grabbed.
    return request(u"grab"_s, &answer) && answer == QStringList { u"grab 1"_s };
}

void WestonSession::click(QPoint global) const
{
    // A client sees the pointer enter before the press, as with a mouse.
    moveMouse(global);
    QThread::msleep(20);
    press(global);
    release(global);
}

void WestonSession::typeKey(int code) const
{
    request(u"key %1 1"_s.arg(code));
    request(u"key %1 0"_s.arg(code));
}

bool WestonSession::requestClose(qint64 pid, const QString &title) const
{
    return request(u"close %1 %2"_s.arg(pid).arg(title));
}

// The process and title go unused: the key goes to whichever window has the keyboard.
void WestonSession::typeTab(qint64, const QString &) const
{
    constexpr int keyTab = 15;
    typeKey(keyTab);
}

void WestonSession::typeReturn(qint64, const QString &) const
{
    constexpr int keyEnter = 28;
    typeKey(keyEnter);
}

QImage WestonSession::screenshot() const
{
    // weston-screenshooter writes a dated PNG into its working folder.
    QTemporaryDir folder(QDir(m_runtimeDir).filePath(u"shot-XXXXXX"_s));
    QProcess shooter;
    shooter.setProcessEnvironment(environment());
    shooter.setWorkingDirectory(folder.path());
    shooter.setProcessChannelMode(QProcess::ForwardedChannels);
    shooter.start(u"weston-screenshooter"_s, {});
    if (!shooter.waitForFinished(20000)) {
        shooter.kill();
        shooter.waitForFinished();
        return QImage();
    }
    const QStringList files = QDir(folder.path()).entryList({ u"*.png"_s }, QDir::Files);
    if (files.isEmpty())
        return QImage();
    // The image is loaded here, before the temporary folder goes out of scope and is deleted with
    // its files.
    return QImage(QDir(folder.path()).filePath(files.constFirst()))
        .convertToFormat(QImage::Format_RGB32);
}

// Does not wait: without a shown match at this moment the rectangle is empty, which the callers
// test for.
QRect WestonSession::shownWindowGeometry(qint64 pid, const QString &title) const
{
    for (const WaylandWindow &window : windowsOf(pid)) {
        if (window.shown && window.title == title)
            return window.geometry;
    }
    return QRect();
}

void WestonSession::clickAt(qint64 pid, const QString &title, QPoint client) const
{
    const QRect geometry = shownWindowGeometry(pid, title);
    // For a window at (100, 50) the client area starts at (104, 73), so client point (10, 5) is
    // clicked at (114, 78).
    if (!geometry.isEmpty())
        click(geometry.marginsRemoved(frameMargins()).topLeft() + client);
}

QImage WestonSession::clientAreaShot(qint64 pid, const QString &title) const
{
    // Comes out empty for an absent window and for one no larger than its frame.
    const QRect client = shownWindowGeometry(pid, title).marginsRemoved(frameMargins());
    if (client.isEmpty())
        return QImage();
    // The screenshot is in device pixels: at scale 2, a 300 by 200 client area at (104, 73) is cut
    // out as 600 by 400 at (208, 146).
    return screenshot().copy(QRect(client.topLeft() * m_scale, client.size() * m_scale));
}

void WestonSession::movePointerOff(qint64 pid, const QString &title) const
{
    // Beside the window on the output: to its left when there is room (the
    // compositor places windows at random), else to its right.
    const QRect geometry = shownWindowGeometry(pid, title);
    // A left edge at 10 puts the pointer at x 5. With the edge at 9 and a width of 300, right() is
    // 308 and the pointer goes to 313.
    if (geometry.isEmpty())
        moveMouse(QPoint(0, 0));
    else if (geometry.left() >= 10)
        moveMouse(QPoint(geometry.left() - 5, geometry.top()));
    else
        moveMouse(QPoint(geometry.right() + 5, geometry.top()));
}

void WestonSession::movePointerTo(qint64 pid, const QString &title, QPoint client) const
{
    const QRect geometry = shownWindowGeometry(pid, title);
    if (!geometry.isEmpty())
        moveMouse(geometry.marginsRemoved(frameMargins()).topLeft() + client);
}

QList<DesktopSession::OtherWindow> WestonSession::otherShownWindows(
    qint64 pid, const QString &title) const
{
    const QPoint origin = shownWindowGeometry(pid, title).marginsRemoved(frameMargins()).topLeft();
    QList<OtherWindow> others;
    for (const WaylandWindow &window : windowsOf(pid)) {
        // Positions are relative to the client area: with its origin at (104, 73), a popup at
        // (120, 100) is reported at (16, 27). The flag marks a window without a title.
        if (window.shown && window.title != title)
            others.append({ window.geometry.translated(-origin), window.title.isEmpty() });
    }
    return others;
}
