#include "xsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QList<quint32> windowIds(const QString &xdotoolOutput)
{
    QList<quint32> ids;
    for (const QString &line : xdotoolOutput.split(u'\n', Qt::SkipEmptyParts))
        ids.append(line.toUInt());
    return ids;
}

} // namespace

XSession::XSession(QSize screenSize) : m_screenSize(screenSize)
{
    QTemporaryDir runtimeDir(QDir::temp().filePath(u"tervane-e2e-XXXXXX"_qs));
    runtimeDir.setAutoRemove(false);
    m_runtimeDir = runtimeDir.path();
    QFile::setPermissions(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A server that has written its display number may still fail to take
    // clients (it died right after, or the machine is short of resources):
    // then try a fresh one.
    for (int attempt = 0; attempt < 3 && m_display.isEmpty(); ++attempt) {
        const QString display = startServer();
        if (display.isEmpty())
            continue;
        if (serverAnswers(display))
            m_display = display;
        else
            stopServer();
    }
}

QString XSession::startServer()
{
    stopServer();
    m_server = std::make_unique<QProcess>();
    // Nothing reads the server's log while a test runs; a full pipe would
    // stall the server, so it goes to a file.
    m_server->setStandardErrorFile(QDir(m_runtimeDir).filePath(u"xvfb.log"_qs),
                                   QIODevice::Append);
    // -displayfd picks a free display and writes its number once it listens.
    const QString screen = u"%1x%2x24"_qs.arg(m_screenSize.width()).arg(m_screenSize.height());
    m_server->start(u"Xvfb"_qs, {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, screen,
                                 u"-nolisten"_qs, u"tcp"_qs});
    if (!m_server->waitForStarted(5000))
        return QString();
    QByteArray output;
    QDeadlineTimer deadline(15000);
    while (!output.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(100);
        output += m_server->readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(output).trimmed();
    return number.isEmpty() ? QString() : u":"_qs + number;
}

bool XSession::serverAnswers(const QString &display) const
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool connected = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (!connected)
        qWarning("Xvfb on %s does not accept connections", qPrintable(display));
    return connected && m_server->state() == QProcess::Running;
}

void XSession::stopServer()
{
    if (!m_server)
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(3000)) {
        m_server->kill();
        m_server->waitForFinished();
    }
    m_server.reset();
}

XSession::~XSession()
{
    stopServer();
    QDir(m_runtimeDir).removeRecursively();
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_qs, m_display);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, m_runtimeDir);
    environment.remove(u"WAYLAND_DISPLAY"_qs);
    return environment;
}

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
    const QString pattern = u"^"_qs + QRegularExpression::escape(title) + u"$"_qs;
    while (!deadline.hasExpired()) {
        const QStringList ids = run(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs,
                                                    pattern})
                                        .split(u'\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty())
            return ids.constLast().toUInt();
        QThread::msleep(50);
    }
    return 0;
}

QList<quint32> XSession::visibleWindows(const QString &title) const
{
    const QString pattern = u"^"_qs + QRegularExpression::escape(title) + u"$"_qs;
    return windowIds(
            run(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, pattern}));
}

QList<quint32> XSession::visibleWindowsOf(qint64 pid) const
{
    return windowIds(run(u"xdotool"_qs,
                         {u"search"_qs, u"--onlyvisible"_qs, u"--pid"_qs, QString::number(pid)}));
}

QString XSession::windowProperty(quint32 window, const QString &name) const
{
    // xprop prints "NAME(TYPE) = value" or "NAME:  not found."
    const QString output =
            run(u"xprop"_qs, {u"-id"_qs, QString::number(window), name}).trimmed();
    const int equals = output.indexOf(u" = "_qs);
    return equals < 0 ? QString() : output.mid(equals + 3);
}

QRect XSession::windowGeometry(quint32 window) const
{
    const QString output =
            run(u"xdotool"_qs, {u"getwindowgeometry"_qs, u"--shell"_qs, QString::number(window)});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString &line : output.split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(u"X="))
            x = value.toInt();
        else if (line.startsWith(u"Y="))
            y = value.toInt();
        else if (line.startsWith(u"WIDTH="))
            width = value.toInt();
        else if (line.startsWith(u"HEIGHT="))
            height = value.toInt();
    }
    return QRect(x, y, width, height);
}

void XSession::moveMouse(quint32 window, QPoint clientPosition) const
{
    run(u"xdotool"_qs, {u"mousemove"_qs, u"--sync"_qs, u"--window"_qs, QString::number(window),
                        QString::number(clientPosition.x()), QString::number(clientPosition.y())});
}

void XSession::click(quint32 window, QPoint clientPosition) const
{
    moveMouse(window, clientPosition);
    run(u"xdotool"_qs, {u"click"_qs, u"1"_qs});
}

void XSession::focus(quint32 window) const
{
    run(u"xdotool"_qs, {u"windowfocus"_qs, u"--sync"_qs, QString::number(window)});
}

void XSession::pressKey(quint32 window, const QString &key) const
{
    // A key sent to a window with XSendEvent is marked synthetic, so focus
    // the window and type through XTEST instead.
    focus(window);
    run(u"xdotool"_qs, {u"key"_qs, key});
}

QImage XSession::screenshot(quint32 window) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(u"import"_qs, {u"-window"_qs, QString::number(window), u"png:-"_qs});
    process.waitForFinished(15000);
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

bool XSession::requestClose(quint32 window) const
{
    xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}
