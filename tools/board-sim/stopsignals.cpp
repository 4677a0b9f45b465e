/*
 * Hands signals from an asynchronous handler to ordinary code through a pipe. The constructor
 * publishes the write end in s_writeFd before it installs the handler, onStopSignal writes each
 * signal's number as one byte, and takeSignal reads them back one by one.
 */
#include "stopsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace boardsim {

namespace {

volatile sig_atomic_t s_writeFd = -1;

extern "C" void onStopSignal(int number)
{
    // write can change errno, which the interrupted code may be about to check.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (s_writeFd >= 0) {
        // Nothing to do if the pipe is full: a stop is already pending.
        [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) < 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    m_read.reset(fds[0]);
    m_write.reset(fds[1]);
    s_writeFd = m_write.get();

    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarts many interrupted system calls, but poll still fails with EINTR, which its caller
    // must handle.
    action.sa_flags = SA_RESTART;
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGINT, &action, &m_oldInt) < 0 || ::sigaction(SIGTERM, &action, &m_oldTerm) < 0
        || ::sigaction(SIGHUP, &action, &m_oldHup) < 0
        || ::sigaction(SIGUSR1, &action, &m_oldUsr1) < 0
        || ::sigaction(SIGUSR2, &action, &m_oldUsr2) < 0
        || ::sigaction(SIGPIPE, &ignore, &m_oldPipe) < 0)
        throw std::system_error(errno, std::generic_category(), "sigaction");
}

StopSignals::~StopSignals()
{
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::sigaction(SIGHUP, &m_oldHup, nullptr);
    ::sigaction(SIGUSR1, &m_oldUsr1, nullptr);
    ::sigaction(SIGUSR2, &m_oldUsr2, nullptr);
    ::sigaction(SIGPIPE, &m_oldPipe, nullptr);
    // Cleared after the old dispositions are back and before the members close the pipe.
    s_writeFd = -1;
}

int StopSignals::takeSignal()
{
    unsigned char byte = 0;
    // No signal has number 0, so 0 can mean an empty pipe.
    return ::read(m_read.get(), &byte, 1) == 1 ? byte : 0;
}

} // namespace boardsim
