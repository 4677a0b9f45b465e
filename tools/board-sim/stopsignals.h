#pragma once

#include "uniquefd.h"

#include <csignal>

namespace boardsim {

// Turns SIGINT, SIGTERM and SIGHUP (stop), SIGUSR1 (vanish) and SIGUSR2
// (return) into a readable descriptor (the self-pipe trick), so the poll
// loop ends cleanly and destructors run: the device link is removed and the
// record file is complete. SIGPIPE is ignored, so a reader
// of stdout that went away cannot kill us. One instance at a time; the old
// dispositions come back on destruction.
class StopSignals {
public:
    // Throws std::system_error when the pipe or a handler cannot be set up.
    StopSignals();
    ~StopSignals();

    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    int fd() const { return m_read.get(); }
    // The number of the next signal that arrived, in order, or 0 when no
    // more have.
    int takeSignal();

private:
    UniqueFd m_read;
    UniqueFd m_write;
    struct sigaction m_oldInt { };
    struct sigaction m_oldTerm { };
    struct sigaction m_oldHup { };
    struct sigaction m_oldUsr1 { };
    struct sigaction m_oldUsr2 { };
    struct sigaction m_oldPipe { };
};

} // namespace boardsim
