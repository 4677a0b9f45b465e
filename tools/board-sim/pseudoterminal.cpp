/*
 * Makes a raw pseudo-terminal pair and counts who else holds its slave device open. The
 * constructor builds the master, then the slave, then the inotify watch; a failure with either end
 * of the pair throws, while a failed watch is tolerated. After that readWatchEvents turns queued
 * events into m_openers, the count behind farSideOpen.
 */
#include "pseudoterminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace boardsim {

namespace {

[[noreturn]] void throwErrno(const std::string &what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    m_master.reset(::posix_openpt(O_RDWR | O_NOCTTY));
    if (!m_master.isValid())
        throwErrno("posix_openpt");
    if (::fcntl(m_master.get(), F_SETFD, FD_CLOEXEC) < 0)
        throwErrno("fcntl FD_CLOEXEC");
    if (::grantpt(m_master.get()) < 0)
        throwErrno("grantpt");
    if (::unlockpt(m_master.get()) < 0)
        throwErrno("unlockpt");
    char name[128];
    if (::ptsname_r(m_master.get(), name, sizeof name) != 0)
        throwErrno("ptsname_r");
    m_path = name;

    m_slave.reset(::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_slave.isValid())
        throwErrno("open " + m_path);
    termios settings {};
    if (::tcgetattr(m_slave.get(), &settings) < 0)
        throwErrno("tcgetattr " + m_path);
    // Raw both ways: no echo of what the panel writes, no CR/LF translation of
    // the temperature byte, no signal characters.
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    if (::tcsetattr(m_slave.get(), TCSANOW, &settings) < 0)
        throwErrno("tcsetattr " + m_path);

    // A non-blocking master makes reads and writes return EAGAIN instead of stalling the caller.
    // The old flags are fetched first so that F_SETFL keeps them.
    const int flags = ::fcntl(m_master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_master.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        throwErrno("fcntl O_NONBLOCK");

    // Our own open of the slave came before the watch, so it is not counted.
    UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // m_watch is filled only once the watch is armed, since a valid m_watch makes farSideOpen
    // trust m_openers.
    if (watch.isValid()
        && ::inotify_add_watch(watch.get(), m_path.c_str(), IN_OPEN | IN_CLOSE) >= 0)
        m_watch = std::move(watch);
}

void PseudoTerminal::readWatchEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_watch.get(), buffer, sizeof buffer);
        // The descriptor is non-blocking, so an emptied queue ends the loop here with EAGAIN.
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {
                // Lost count: stop guessing and treat the far side as open.
                m_watch.reset();
                return;
            }
            if (event->mask & IN_OPEN)
                ++m_openers;
            if ((event->mask & IN_CLOSE) && m_openers > 0)
                --m_openers;
            // Events vary in size: each is followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void PseudoTerminal::discardUnread()
{
    ::tcflush(m_slave.get(), TCIFLUSH);
}

} // namespace boardsim
