#include "app/serial/portdevice.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {

// The pseudo-terminal multiplexer: character device 5, 2, both as /dev/ptmx
// and as ptmx inside a devpts mount. Each opening makes a new pseudo-terminal
// whose other end nothing holds.
constexpr unsigned ptmxMajor = 5;
constexpr unsigned ptmxMinor = 2;

// A file name has at most NAME_MAX bytes.
bool lockFileNameFits(const QByteArray &target)
{
    return LockFileName(target).size() <= NAME_MAX;
}

} // namespace

QByteArray DevicePathOf(const QByteArray &name)
{
    if (name.startsWith('/') || name.startsWith("./") || name.startsWith("../"))
        return name;
    return "/dev/" + name;
}

ResolvedDevice ResolveDevice(const QByteArray &name)
{
    ResolvedDevice device;
    const QByteArray path = DevicePathOf(name);
    if (path.size() >= PATH_MAX) {
        device.status = ResolvedDevice::TooLong;
        return device;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr) {
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENOTDIR:
            device.status = ResolvedDevice::Missing;
            break;
        case ENAMETOOLONG:
            device.status = ResolvedDevice::TooLong;
            break;
        default:
            device.status = ResolvedDevice::Unusable;
            device.reason = qt_error_string(error);
            break;
        }
        return device;
    }
    device.target = QByteArray(resolved);
    struct stat info { };
    if (::stat(resolved, &info) == 0 && S_ISCHR(info.st_mode) && ::major(info.st_rdev) == ptmxMajor
        && ::minor(info.st_rdev) == ptmxMinor) {
        device.status = ResolvedDevice::Multiplexer;
        return device;
    }
    if (!lockFileNameFits(device.target)) {
        device.status = ResolvedDevice::TooLong;
        return device;
    }
    // QSerialPort takes the name as text and opens its local 8-bit form.
    if (QFile::encodeName(QFile::decodeName(device.target)) != device.target) {
        device.status = ResolvedDevice::Unusable;
        device.reason = u"its name is not valid UTF-8"_s;
        return device;
    }
    device.status = ResolvedDevice::Found;
    return device;
}

QByteArray LockFileName(const QByteArray &path)
{
    const QByteArray underDev("/dev/");
    QByteArray name = path.startsWith(underDev) ? path.mid(underDev.size()) : path;
    name.replace('/', '_');
    return "LCK.." + name;
}
