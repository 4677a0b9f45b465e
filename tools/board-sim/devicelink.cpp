/*
 * Creates a symbolic link for the lifetime of an object, replacing an older link by rename, and on
 * destruction removes it if it still holds the same target text.
 */
#include "devicelink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace boardsim {

namespace {

std::string readLink(const std::string &path)
{
    std::vector<char> buffer(4096);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::runtime_error failure(const std::string &what, const std::string &path)
{
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

DeviceLink::DeviceLink(std::string linkPath, std::string target)
    : m_linkPath(std::move(linkPath))
    , m_target(std::move(target))
{
    struct stat existing { };
    // lstat looks at the link itself, so a dangling link from an earlier run is also found and
    // replaced.
    if (::lstat(m_linkPath.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode))
            throw std::runtime_error(
                "refusing to replace " + m_linkPath + ": it exists and is not a symbolic link");
        // Built aside and renamed over the old link, so the path never goes missing.
        const std::string aside = m_linkPath + ".tmp" + std::to_string(::getpid());
        ::unlink(aside.c_str());
        if (::symlink(m_target.c_str(), aside.c_str()) < 0)
            throw failure("cannot make the link", aside);
        if (::rename(aside.c_str(), m_linkPath.c_str()) < 0) {
            // The message is built first, because unlink may overwrite the errno it reads. The
            // destructor does not run after a throwing constructor, so the temporary link is
            // removed here.
            const auto error = failure("cannot replace the link", m_linkPath);
            ::unlink(aside.c_str());
            throw error;
        }
        return;
    }
    // symlink does not overwrite: if something appears at the path after the lstat, this fails.
    if (::symlink(m_target.c_str(), m_linkPath.c_str()) < 0)
        throw failure("cannot make the link", m_linkPath);
}

DeviceLink::~DeviceLink()
{
    // Someone may have pointed the link elsewhere meanwhile; that is theirs now.
    if (readLink(m_linkPath) == m_target)
        ::unlink(m_linkPath.c_str());
}

} // namespace boardsim
