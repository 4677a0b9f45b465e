#pragma once

#include "uniquefd.h"

#include <string>

namespace boardsim {

// A raw pseudo-terminal pair: the simulator talks on the master side, the panel
// opens the slave device. We keep a slave descriptor of our own open for the
// whole run, so the master never reads EIO (and poll never reports a hang-up)
// while the panel is away; that same descriptor carries the raw line settings.
//
// Because our own descriptor hides the panel's comings and goings from the
// master, an inotify watch on the device node counts the other openers. Without
// inotify the far side counts as always open.
class PseudoTerminal {
public:
    // Throws std::system_error when the pair cannot be made.
    PseudoTerminal();

    int masterFd() const { return m_master.get(); }
    const std::string &devicePath() const { return m_path; }

    // The inotify descriptor to poll, or -1 when there is none.
    int watchFd() const { return m_watch.get(); }
    // Takes in the pending open/close events of the device node.
    void readWatchEvents();
    bool farSideOpen() const { return !m_watch.isValid() || m_openers > 0; }

    // Throws away what the board sent that nobody has read yet.
    void discardUnread();

private:
    UniqueFd m_master;
    UniqueFd m_slave;
    UniqueFd m_watch;
    std::string m_path;
    int m_openers = 0;
};

} // namespace boardsim
