#include "networkline.h"

#include "waitfor.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int readyMs = 10000;
constexpr int pollMs = 20;

// The states /proc/net/tcp gives in hex.
constexpr int established = 0x01;
constexpr int listening = 0x0A;

// 127.0.0.1 at that port as /proc/net/tcp writes an address: the four bytes
// of the address as they lie in memory, read as one number of this machine,
// then the port, both in hex.
QByteArray loopbackAddress(quint16 port)
{
    const quint32 address = htonl(INADDR_LOOPBACK);
    return QByteArray::number(address, 16).rightJustified(8, '0').toUpper() + ':'
        + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

// Whether /proc/net/tcp has a socket in that state whose local (or remote)
// address is 127.0.0.1 at the port.
bool hasSocket(quint16 port, bool remote, int state)
{
    QFile table(u"/proc/net/tcp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray address = loopbackAddress(port);
    for (const QByteArray &line : table.readAll().split('\n')) {
        // "sl local_address rem_address st ...".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(remote ? 2 : 1) == address
            && fields.at(3).toInt(nullptr, 16) == state)
            return true;
    }
    return false;
}

} // namespace

quint16 freeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    quint16 port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

bool listensOnLoopback(quint16 port)
{
    return hasSocket(port, false, listening);
}

bool connectedToLoopback(quint16 port)
{
    return hasSocket(port, true, established);
}

Ser2netServer::Ser2netServer(const QString &device)
{
    m_port = freeLoopbackPort();
    if (m_port == 0 || !m_dir.isValid())
        return;
    // The same connection block as the manual page gives for the board's
    // machine, bound to the loopback address. Version 1 of ser2net's YAML,
    // which both ser2net 4.3 (Debian 12) and 4.6 (Debian 13) read.
    const QByteArray config = "%YAML 1.1\n"
                              "---\n"
                              "connection: &tervane\n"
                              "    accepter: tcp,127.0.0.1,"
        + QByteArray::number(m_port)
        + "\n"
          "    connector: serialdev,"
        + QFile::encodeName(device)
        + ",9600n81,local\n"
          "    options:\n"
          "      kickolduser: true\n";
    QFile file(m_dir.filePath(u"ser2net.yaml"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return;
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(m_process);
    // -n: in the foreground, a child of the test. -c: this file alone,
    // never the system's. -u: no UUCP lock; the line is the simulated
    // board's pseudo-terminal, which nothing else opens.
    m_process.start(QString::fromLocal8Bit(TERVANE_SER2NET_PATH),
        { u"-n"_s, u"-u"_s, u"-c"_s, file.fileName() });
    if (!m_process.waitForStarted())
        return;
    m_listening
        = waitFor(
              [this] {
                  return m_process.state() != QProcess::Running || listensOnLoopback(m_port);
              },
              readyMs, pollMs)
        && m_process.state() == QProcess::Running;
}

Ser2netServer::~Ser2netServer()
{
    stopChild(m_process);
}

QString Ser2netServer::log()
{
    m_output += m_process.readAll();
    QString text = QString::fromLocal8Bit(m_output);
    if (m_process.state() == QProcess::NotRunning)
        text += u"\n(ser2net ended with status %1)"_s.arg(m_process.exitCode());
    return text;
}

SocatLink::SocatLink(const QString &link, quint16 port)
    : m_link(link)
    , m_port(port)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_process);
}

SocatLink::~SocatLink()
{
    stop();
}

bool SocatLink::start()
{
    if (isRunning())
        return false;
    // rawer: no echo, no line editing, every byte as it comes, as on a
    // serial line.
    m_process.start(QString::fromLocal8Bit(TERVANE_SOCAT_PATH),
        { u"pty,link=%1,rawer"_s.arg(m_link), u"tcp:127.0.0.1:%1"_s.arg(m_port) });
    if (!m_process.waitForStarted())
        return false;
    // socat makes the terminal first and then connects; it ends when the
    // connection fails.
    return waitFor(
               [this] {
                   return !isRunning() || (!target().isEmpty() && connectedToLoopback(m_port));
               },
               readyMs, pollMs)
        && isRunning();
}

void SocatLink::stop()
{
    // On SIGTERM socat closes the terminal, so its far side hangs up, and
    // removes the link.
    stopChild(m_process);
}

QString SocatLink::target() const
{
    const QFileInfo info(m_link);
    return info.isSymLink() && info.exists() ? info.symLinkTarget() : QString();
}
