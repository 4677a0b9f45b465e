#pragma once

#include <string>

namespace boardsim {

// A symbolic link at a fixed path to the simulated device, so that scripts
// and the panel can use a stable name. Made on construction and removed on
// destruction, but only while it still points at our device. An existing
// symlink at the path is replaced; anything else there is left alone and the
// construction fails.
class DeviceLink {
public:
    // Throws std::runtime_error with a message that names the path.
    DeviceLink(std::string linkPath, std::string target);
    ~DeviceLink();

    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

private:
    std::string m_linkPath;
    std::string m_target;
};

} // namespace boardsim
