/*
 * Plays the board over a pseudo-terminal pair. The constructor opens both ends and records the
 * path for the panel; after that send() and received() work on the non-blocking master and turn
 * the Qt event loop while they wait, so a panel on the same thread gets to read and write. Queries
 * about the panel's end go through the slave descriptor kept here. After vanish() both descriptors
 * are -1, and later calls find nothing to work on.
 */
#include "ptyboard.h"

#include "app/serial/portdevice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

PtyBoard::PtyBoard()
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal; O_CLOEXEC
    // keeps programs the test starts from holding an end open.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return;
    m_path = QString::fromLocal8Bit(::ptsname(m_master));
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode stops the terminal from echoing, translating line ends or acting on control
    // characters, so bytes pass unchanged both ways.
    termios raw {};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyBoard::~PtyBoard()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void PtyBoard::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    // A partial write resumes at done: when 4000 of 5000 bytes fit, the next write offers the last
    // 1000.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // Another error, such as EBADF after vanish(), ends the call with the rest unsent.
            return;
        } else {
            // The pseudo-terminal is full. On the panel's own thread nothing
            // reads it unless the event loop turns.
            if (QCoreApplication::instance() != nullptr
                && QThread::currentThread() == QCoreApplication::instance()->thread())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Waits at most 10 ms for room before the next write; the loop as a whole has no time
            // limit.
            pollfd writable { m_master, POLLOUT, 0 };
            ::poll(&writable, 1, 10);
        }
    }
}

QByteArray PtyBoard::received(int atLeast, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        char buffer[4096];
        // Reads until nothing is left before it looks at the count or the deadline, so the result
        // can be longer than atLeast. With both defaults of 0 it returns at the first empty read.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (bytes.size() >= atLeast || deadline.hasExpired())
            return bytes;
        // The panel writes when its event loop turns.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

int PtyBoard::unreadByPanel() const
{
    int waiting = 0;
    // A closed end or a failed query counts as 0 bytes.
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

termios PtyBoard::lineSettings() const
{
    termios settings {};
    ::tcgetattr(m_slave, &settings);
    return settings;
}

void PtyBoard::vanish()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Keeps the destructor from closing these numbers again, when they may already belong to other
    // open files.
    m_slave = m_master = -1;
}

bool PtyBoard::hangUp()
{
    return m_slave >= 0 && ::ioctl(m_slave, TIOCVHANGUP) == 0;
}

int PtyBoard::duplicatePanelEnd() const
{
    // The copy survives vanish(), which closes just the two descriptors held here.
    return m_slave >= 0 ? ::fcntl(m_slave, F_DUPFD_CLOEXEC, 0) : -1;
}

QString LockFilePathOf(const QString &device)
{
    // The name is built from encoded bytes, so the path is encoded first and the result decoded.
    // With none of the folders present the path is empty.
    const QString name = QFile::decodeName(LockFileName(QFile::encodeName(device)));
    for (const char *folder : { "/var/lock", "/run/lock", "/tmp" }) {
        if (QFileInfo(QString::fromLatin1(folder)).isDir())
            return QString::fromLatin1(folder) + QLatin1Char('/') + name;
    }
    return QString();
}

QString PtyBoard::lockFilePath() const
{
    return LockFilePathOf(m_path);
}
