#pragma once

#include "devicelink.h"
#include "pseudoterminal.h"

#include <memory>
#include <optional>
#include <string>

namespace boardsim {

// The device the board plays on, and the link to it when one was asked for.
// It can vanish, as a pulled USB adapter does (the terminal closes, so the
// panel's end hangs up, and the link goes), and come back as a new
// terminal under the same link. A device that comes back may be unreadable
// at first, as a node is until udev has set its group and mode.
class BoardDevice {
public:
    // Makes the first terminal and its link; throws std::runtime_error (or
    // std::system_error) when either cannot be made.
    explicit BoardDevice(std::string linkPath);

    // The terminal, or null while the device has vanished.
    PseudoTerminal *terminal() { return m_terminal.get(); }

    // Closes the terminal and removes the link; false when it had vanished
    // already.
    bool vanish();
    // A new terminal, unreadable (mode 0) when asked for, then the link to
    // it; false when the device is there already.
    bool comeBack(bool unreadable);
    // Gives a device that came back unreadable its mode back; false when
    // there was nothing to give.
    bool makeReadable();

private:
    std::string m_linkPath;
    std::unique_ptr<PseudoTerminal> m_terminal;
    std::optional<DeviceLink> m_link;
    std::optional<unsigned> m_modeToRestore;
};

} // namespace boardsim
