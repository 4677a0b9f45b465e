/*
 * Owns the pseudo-terminal and its optional link, and switches the pair between present and
 * vanished; a null m_terminal marks the vanished state. The link is made after its terminal and
 * goes before it, also on destruction, because members are destroyed in reverse order.
 */
#include "boarddevice.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace boardsim {

BoardDevice::BoardDevice(std::string linkPath)
    : m_linkPath(std::move(linkPath))
    , m_terminal(std::make_unique<PseudoTerminal>())
{
    if (!m_linkPath.empty())
        m_link.emplace(m_linkPath, m_terminal->devicePath());
}

bool BoardDevice::vanish()
{
    if (!m_terminal)
        return false;
    // The link first: whoever follows it finds nothing rather than a device
    // on its way out.
    m_link.reset();
    m_terminal.reset();
    // A mode still pending belongs to the closed terminal and must not reach the next one.
    m_modeToRestore.reset();
    return true;
}

bool BoardDevice::comeBack(bool unreadable)
{
    if (m_terminal)
        return false;
    auto terminal = std::make_unique<PseudoTerminal>();
    const std::string &path = terminal->devicePath();
    // The mode drops before the link appears, so nobody following the link finds the node readable
    // early.
    if (unreadable) {
        struct stat info { };
        if (::stat(path.c_str(), &info) < 0 || ::chmod(path.c_str(), 0) < 0)
            throw std::system_error(errno, std::generic_category(), "chmod " + path);
        m_modeToRestore = info.st_mode & 07777;
    }
    if (!m_linkPath.empty())
        m_link.emplace(m_linkPath, path);
    m_terminal = std::move(terminal);
    return true;
}

bool BoardDevice::makeReadable()
{
    if (!m_terminal || !m_modeToRestore)
        return false;
    const std::string &path = m_terminal->devicePath();
    if (::chmod(path.c_str(), *m_modeToRestore) < 0)
        throw std::system_error(errno, std::generic_category(), "chmod " + path);
    m_modeToRestore.reset();
    return true;
}

} // namespace boardsim
