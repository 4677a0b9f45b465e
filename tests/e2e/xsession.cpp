/*
 * Brings up a private Xvfb server and D-Bus session bus and drives real windows in it, mostly by
 * running command-line tools and parsing what they print. The constructor makes the runtime
 * folder, starts the server, connects to it and then starts the bus; the order matters because
 * environment() is built from the folder, display and bus address stored on the way. Methods that
 * act on a window by process id and title look it up afresh through shownWindowsOf() and pass the
 * id on to the methods that take one. The destructor takes down the window manager, the marked
 * processes, the server and the folder, in that order.
 */
#include "xsession.h"

#include "childprocess.h"
#include "testlocation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "toolkit/x11atom.h"

#include <csignal>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// xdotool prints one decimal id per line, so "4194305\n4194310\n" becomes two ids. Empty output
// gives an empty list, which callers read as no such window.
QList<quint32> windowIds(const QString &xdotoolOutput)
{
    QList<quint32> ids;
    for (const QString &line : xdotoolOutput.split(u'\n', Qt::SkipEmptyParts))
        ids.append(line.toUInt());
    return ids;
}

} // namespace

XSession::XSession(QSize screenSize)
    : m_screenSize(screenSize)
{
    // The QTemporaryDir object is local and only creates a unique folder. With its auto-removal
    // left on, the folder would vanish when the constructor returns; the destructor removes it
    // instead.
    QTemporaryDir runtimeDir(QDir::temp().filePath(u"tervane-e2e-XXXXXX"_s));
    runtimeDir.setAutoRemove(false);
    m_runtimeDir = runtimeDir.path();
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString display = startServer();
    if (display.isEmpty() || !connectToServer(display)) {
        qWarning("Xvfb did not come up; its log:\n%s", qPrintable(logOf(u"xvfb.log"_s)));
        stopServer();
        return;
    }
    // Stored only once the server has answered, so a failed start leaves isValid() false. It has
    // to precede startSessionBus(), which passes it to the bus script as DISPLAY through
    // environment().
    m_display = display;
    if (!startSessionBus()) {
        qWarning("the session's D-Bus did not come up");
        m_busAddress.clear();
    }
}

QString XSession::logOf(const QString &name) const
{
    QFile log(QDir(m_runtimeDir).filePath(name));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000))
                                         : u"(no log)"_s;
}

QString XSession::startServer()
{
    m_server = std::make_unique<QProcess>();
    // Nothing reads the server's log while a test runs; a full pipe would
    // stall the server, so it goes to a file.
    m_server->setStandardErrorFile(QDir(m_runtimeDir).filePath(u"xvfb.log"_s));
    // -displayfd picks a free display and writes its number once it
    // listens. -noreset: Xvfb would otherwise reset whenever its last client
    // leaves, dropping the root window's properties and any client that
    // connects during the reset.
    const QString screen = u"%1x%2x24"_s.arg(m_screenSize.width()).arg(m_screenSize.height());
    m_server->start(u"Xvfb"_s,
        { u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-screen"_s, u"0"_s, screen, u"-nolisten"_s,
            u"tcp"_s });
    if (!m_server->waitForStarted(5000))
        return QString();
    // Xvfb writes the number and a newline to descriptor 1, its standard output. The digits may
    // arrive in pieces, so they are gathered until the newline; "99\n" then gives ":99". Waiting
    // in slices of 100 ms lets the loop notice an Xvfb that has exited before the 30 s are over.
    QByteArray output;
    QDeadlineTimer deadline(30000);
    while (!output.contains('\n') && !deadline.hasExpired()
        && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(100);
        output += m_server->readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(output).trimmed();
    return number.isEmpty() ? QString() : u":"_s + number;
}

bool XSession::connectToServer(const QString &display)
{
    // Held until the session ends: the server always has a client.
    m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect() returns an object even when it fails, so failure has to be asked for and the
    // failed object released. The null pointer then tells the other methods that there is no
    // connection.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    return m_server->state() == QProcess::Running;
}

void XSession::stopServer()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    if (!m_server)
        return;
    stopChild(*m_server, 3000);
    m_server.reset();
}

// Returns true when the server holds exactly the bytes given. Waiting for the reply also means
// that the change has been handled by then, so a program started next sees the property.
bool XSession::setRootProperty(const char *name, const QByteArray &value) const
{
    if (!m_connection)
        return false;
    const xcb_atom_t atom = InternX11Atom(m_connection, name);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (atom == XCB_ATOM_NONE || !screen)
        return false;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, atom, XCB_ATOM_STRING, 8,
        uint32_t(value.size()), value.constData());
    xcb_get_property_reply_t *property = xcb_get_property_reply(m_connection,
        xcb_get_property(
            m_connection, 0, screen->root, atom, XCB_ATOM_STRING, 0, uint32_t(value.size())),
        nullptr);
    const bool readBack = property
        && QByteArray(static_cast<const char *>(xcb_get_property_value(property)),
               xcb_get_property_value_length(property))
            == value;
    std::free(property);
    return readBack;
}

XSession::~XSession()
{
    // The window manager first, so that it never sees its server go (KWin
    // would restart itself then, on whatever server takes the number next).
    if (m_windowManager)
        stopChild(*m_windowManager);
    // Marked processes may be clients of the server and use files in the folder, so they go before
    // both. Xvfb is started without the mark and is left to stopServer().
    endEverythingStartedInTheSession();
    stopServer();
    QDir(m_runtimeDir).removeRecursively();
}

void XSession::endEverythingStartedInTheSession()
{
    // What the bus activated (the accessibility bus, KWin's helpers such as
    // kglobalaccel5) and whatever a test left running carries the session's
    // mark; some of them leave the bus's process group, so look for the mark.
    const QByteArray mark = "TERVANE_E2E_SESSION=" + m_runtimeDir.toLocal8Bit();
    // Finds processes whose initial environment holds the mark as a whole entry. Entries in
    // environ are separated by NUL bytes, so splitting there keeps a longer value that merely
    // begins with the mark from matching. The test's own process is left out so that it cannot
    // signal itself, and one whose environ cannot be read is passed over.
    const auto marked = [&mark] {
        QList<pid_t> pids;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool isPid = false;
            const pid_t pid = pid_t(entry.toInt(&isPid));
            if (!isPid || pid == ::getpid())
                continue;
            QFile environ(u"/proc/%1/environ"_s.arg(entry));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
                pids.append(pid);
        }
        return pids;
    };
    QList<pid_t> pids = marked();
    for (const pid_t pid : pids)
        ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(5000);
    // Scans again on each pass, because these processes need not be children of the test and may
    // start others while they end. What the last scan still found after 5 s gets SIGKILL; an empty
    // list leaves the loop below with nothing to do.
    while (!(pids = marked()).isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
    for (const pid_t pid : pids)
        ::kill(pid, SIGKILL);
}

// Starts from the tester's environment and replaces what would lead a program out of the session.
// With WAYLAND_DISPLAY kept and no platform set, a Qt program started from a Wayland desktop could
// open its windows there instead of on Xvfb.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_display);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtimeDir);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_busAddress);
    environment.insert(u"TERVANE_E2E_SESSION"_s, m_runtimeDir);
    return environment;
}

// Blocks until the tool ends or the time is up; in the latter case the tool is killed and what it
// printed so far is returned. The exit code is not looked at, so a tool that cannot be started
// gives an empty string, like one that found nothing.
QString XSession::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

quint32 XSession::waitForWindow(const QString &title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    const QString pattern = u"^"_s + QRegularExpression::escape(title) + u"$"_s;
    while (!deadline.hasExpired()) {
        const QStringList ids
            = run(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern })
                  .split(u'\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty())
            return ids.constLast().toUInt();
        QThread::msleep(50);
    }
    return 0;
}

bool XSession::waitForShownWindow(qint64 pid, const QString &title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!shownWindowsOf(pid, title).isEmpty())
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool XSession::requestClose(qint64 pid, const QString &title) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    bool sent = !windows.isEmpty();
    // The call stands before && so that each window gets its request even after an earlier one has
    // failed. No window at all counts as failure.
    for (const quint32 window : windows)
        sent = requestClose(window) && sent;
    return sent;
}

void XSession::typeTab(qint64 pid, const QString &title) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    if (!windows.isEmpty())
        pressKey(windows.constLast(), u"Tab"_s);
}

void XSession::typeReturn(qint64 pid, const QString &title) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    if (!windows.isEmpty())
        pressKey(windows.constLast(), u"Return"_s);
}

QRect XSession::shownWindowGeometry(qint64 pid, const QString &title) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    return windows.isEmpty() ? QRect() : windowGeometry(windows.constLast());
}

void XSession::clickAt(qint64 pid, const QString &title, QPoint client) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    if (!windows.isEmpty())
        click(windows.constLast(), client);
}

QImage XSession::clientAreaShot(qint64 pid, const QString &title) const
{
    // Qt's window is the client area; a window manager's frame lies outside.
    const QList<quint32> windows = shownWindowsOf(pid, title);
    return windows.isEmpty() ? QImage() : screenshot(windows.constLast());
}

void XSession::movePointerOff(qint64, const QString &) const
{
    // The panel's window never covers the screen's top left corner: it is
    // placed at 323,113 and nothing moves it without a window manager.
    movePointerToCorner();
}

void XSession::movePointerTo(qint64 pid, const QString &title, QPoint client) const
{
    const QList<quint32> windows = shownWindowsOf(pid, title);
    if (windows.isEmpty())
        return;
    focus(windows.constLast());
    moveMouse(windows.constLast(), client);
}

QList<DesktopSession::OtherWindow> XSession::otherShownWindows(
    qint64 pid, const QString &title) const
{
    // Positions are reported relative to the named window: with it at 323,113, another window at
    // 400,200 comes out at 77,87. If the named window is not shown, the origin stays 0,0 and the
    // positions are those on the screen.
    const QList<quint32> named = shownWindowsOf(pid, title);
    const QPoint origin = named.isEmpty() ? QPoint() : windowGeometry(named.constLast()).topLeft();
    QList<OtherWindow> others;
    for (const quint32 window : visibleWindowsOf(pid)) {
        if (named.contains(window))
            continue;
        const bool hint = windowProperty(window, u"_NET_WM_WINDOW_TYPE"_s)
                              .startsWith(u"_NET_WM_WINDOW_TYPE_TOOLTIP"_s);
        others.append({ windowGeometry(window).translated(-origin), hint });
    }
    return others;
}

QList<quint32> XSession::shownWindowsOf(qint64 pid, const QString &title) const
{
    const QString pattern = u"^"_s + QRegularExpression::escape(title) + u"$"_s;
    // --all makes xdotool require both the process id and the name; by default a window that meets
    // either one would be listed.
    return windowIds(run(u"xdotool"_s,
        { u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid),
            u"--name"_s, pattern }));
}

QList<quint32> XSession::visibleWindows(const QString &title) const
{
    const QString pattern = u"^"_s + QRegularExpression::escape(title) + u"$"_s;
    return windowIds(run(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, pattern }));
}

QList<quint32> XSession::visibleWindowsOf(qint64 pid) const
{
    return windowIds(
        run(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid) }));
}

QString XSession::windowProperty(quint32 window, const QString &name) const
{
    // xprop prints "NAME(TYPE) = value" or "NAME:  not found."
    const QString output = run(u"xprop"_s, { u"-id"_s, QString::number(window), name }).trimmed();
    // Cuts at the first " = " and skips its three characters, so a value that holds an equals sign
    // stays whole. Strings keep the quotes xprop puts around them. The result is empty for a
    // property that is not set, and also for a window id, which xprop prints after a colon.
    const int equals = output.indexOf(u" = "_s);
    return equals < 0 ? QString() : output.mid(equals + 3);
}

QRect XSession::windowGeometry(quint32 window) const
{
    // xwininfo translates the window's origin to the root window; xdotool's
    // position is off by the frame under managers that reparent (Openbox).
    const QString output = run(u"xwininfo"_s, { u"-id"_s, QString::number(window) });
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString &line : output.split(u'\n')) {
        const QString text = line.trimmed();
        // Takes what follows the first colon, so "Absolute upper-left X:  323" gives 323. Matching
        // from the start of the line keeps "Border width: 0" from being taken for the width. If
        // xwininfo prints nothing, all four values stay 0.
        const int value = text.section(u':', 1).trimmed().toInt();
        if (text.startsWith(u"Absolute upper-left X:"))
            x = value;
        else if (text.startsWith(u"Absolute upper-left Y:"))
            y = value;
        else if (text.startsWith(u"Width:"))
            width = value;
        else if (text.startsWith(u"Height:"))
            height = value;
    }
    return QRect(x, y, width, height);
}

void XSession::moveMouse(quint32 window, QPoint clientPosition) const
{
    run(u"xdotool"_s,
        { u"mousemove"_s, u"--sync"_s, u"--window"_s, QString::number(window),
            QString::number(clientPosition.x()), QString::number(clientPosition.y()) });
}

void XSession::click(quint32 window, QPoint clientPosition) const
{
    moveMouse(window, clientPosition);
    // The click goes to whatever lies under the pointer, not to a window by id, so a window
    // covering this one would receive it.
    run(u"xdotool"_s, { u"click"_s, u"1"_s });
}

void XSession::movePointerToCorner() const
{
    run(u"xdotool"_s, { u"mousemove"_s, u"--sync"_s, u"0"_s, u"0"_s });
}

void XSession::focus(quint32 window) const
{
    run(u"xdotool"_s, { u"windowfocus"_s, u"--sync"_s, QString::number(window) });
}

void XSession::pressKey(quint32 window, const QString &key) const
{
    // A key sent to a window with XSendEvent is marked synthetic, so focus
    // the window and type through XTEST instead.
    focus(window);
    run(u"xdotool"_s, { u"key"_s, key });
}

QImage XSession::screenshot(quint32 window) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    // The PNG is binary, so it is read straight from the process; run() would pass it through a
    // text conversion and damage it. If no image arrives, the result is a null QImage.
    process.start(u"import"_s, { u"-window"_s, QString::number(window), u"png:-"_s });
    process.waitForFinished(15000);
    // import writes a palette image when few colours are shown: compare
    // pixels, not formats.
    return QImage::fromData(process.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

bool XSession::requestClose(quint32 window) const
{
    if (!m_connection)
        return false;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = InternX11Atom(m_connection, "WM_PROTOCOLS");
    message.data.data32[0] = InternX11Atom(m_connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask makes the server deliver the event to the client that created the
    // window. The result says that the connection still works, not that the window has closed, so
    // a caller has to wait for that separately.
    xcb_send_event(
        m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // A round trip: the server has handled the request when the answer
    // comes. (A client that disconnects right after a request may have it
    // dropped: Xvfb then loses the close request now and then.)
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return !xcb_connection_has_error(m_connection);
}

bool XSession::startSessionBus()
{
    // The bus and what it activates live in the session: its display, its
    // runtime folder and a home of its own, never the tester's. They carry
    // the session's mark, so they end with everything else started in it.
    QProcessEnvironment environment = this->environment();
    environment.insert(u"HOME"_s, m_runtimeDir);
    environment.insert(u"XDG_CONFIG_HOME"_s, QDir(m_runtimeDir).filePath(u"config"_s));
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(testLocation("TERVANE_SESSION_BUS_SCRIPT"), { m_runtimeDir });
    if (!script.waitForFinished(70000)) {
        script.kill();
        script.waitForFinished();
        return false;
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return false;
    // The address is not read from the script but derived from the folder passed to it, so the
    // script has to put the bus socket at "bus" in that folder.
    m_busAddress = u"unix:path=%1"_s.arg(QDir(m_runtimeDir).filePath(u"bus"_s));
    return true;
}

bool XSession::startWindowManager(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &extra, int timeoutMs)
{
    QProcessEnvironment environment = this->environment();
    environment.insert(u"XDG_CONFIG_HOME"_s, QDir(m_runtimeDir).filePath(u"config"_s));
    environment.insert(u"HOME"_s, m_runtimeDir);
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment);
    m_windowManager->setStandardOutputFile(QDir(m_runtimeDir).filePath(u"wm.log"_s));
    m_windowManager->setStandardErrorFile(
        QDir(m_runtimeDir).filePath(u"wm.log"_s), QIODevice::Append);
    m_windowManager->start(program, arguments);
    if (!m_windowManager->waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // A started process is not yet in charge of the screen, so the root window is polled for the
    // manager's name. On a timeout the process stays in m_windowManager and the destructor stops
    // it.
    while (!deadline.hasExpired() && m_windowManager->state() == QProcess::Running) {
        if (!windowManagerName().isEmpty())
            return true;
        QThread::msleep(100);
    }
    QFile log(QDir(m_runtimeDir).filePath(u"wm.log"_s));
    if (log.open(QIODevice::ReadOnly))
        qWarning(
            "%s did not start:\n%s", qPrintable(program), log.readAll().right(2000).constData());
    return false;
}

QString XSession::windowManagerName() const
{
    // "window id # 0x400001"
    const QString check = rootProperty(u"_NET_SUPPORTING_WM_CHECK"_s);
    const qsizetype hash = check.indexOf(u'#');
    if (hash < 0)
        return QString();
    bool ok = false;
    // Base 16 accepts the 0x prefix, so "window id # 0x400001" yields 4194305, the window that
    // carries the manager's name. While it has no name yet, the result is empty and
    // startWindowManager() keeps polling.
    const quint32 window = check.mid(hash + 1).trimmed().toUInt(&ok, 16);
    if (!ok)
        return QString();
    QString name = windowProperty(window, u"_NET_WM_NAME"_s);
    return name.remove(u'"');
}

QMargins XSession::frameExtents(quint32 window) const
{
    const QStringList values
        = windowProperty(window, u"_NET_FRAME_EXTENTS"_s).split(u',', Qt::SkipEmptyParts);
    // A window without the property gives an empty list and so zero margins. Otherwise the order
    // changes, as QMargins takes left, top, right, bottom: "4, 5, 24, 6" becomes left 4, top 24,
    // right 5, bottom 6.
    if (values.size() != 4)
        return QMargins();
    // left, right, top, bottom
    return QMargins(values.at(0).trimmed().toInt(), values.at(2).trimmed().toInt(),
        values.at(1).trimmed().toInt(), values.at(3).trimmed().toInt());
}

QString XSession::rootProperty(const QString &name) const
{
    // "NAME(TYPE) = value", "NAME(WINDOW): window id # 0x..." or
    // "NAME:  not found."
    const QString output = run(u"xprop"_s, { u"-root"_s, name }).trimmed();
    // The closing bracket ends the type, and the "not found." form has none. The equals sign or
    // colon after it is dropped, so ": window id # 0x400001" becomes "window id # 0x400001", which
    // windowManagerName() parses.
    const qsizetype type = output.indexOf(u')');
    if (type < 0)
        return QString();
    QString value = output.mid(type + 1).trimmed();
    if (value.startsWith(u'=') || value.startsWith(u':'))
        value = value.mid(1).trimmed();
    return value;
}

QImage XSession::screenshotOfScreen() const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(u"import"_s, { u"-window"_s, u"root"_s, u"png:-"_s });
    process.waitForFinished(15000);
    // import writes a palette image when few colours are shown: compare
    // pixels, not formats.
    return QImage::fromData(process.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}
