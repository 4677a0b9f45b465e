#include "app/serial/portdevice.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The pseudo-terminal multiplexer: character device 5, 2, both as /dev/ptmx
// and as ptmx inside a devpts mount. Each opening makes a new pseudo-terminal
// whose other end nothing holds.
constexpr unsigned ptmxMajor = 5;
constexpr unsigned ptmxMinor = 2;

// The character majors of pseudo-terminal slaves (UNIX98_PTY_SLAVE_MAJOR and
// the seven after it).
constexpr unsigned firstPtyMajor = 136;
constexpr unsigned lastPtyMajor = 143;

enum class DeviceKind { Other, PseudoTerminal, Multiplexer };

DeviceKind kindOf(const char *path)
{
    struct stat info { };
    if (::stat(path, &info) != 0 || !S_ISCHR(info.st_mode))
        return DeviceKind::Other;
    const unsigned major = ::major(info.st_rdev);
    if (major == ptmxMajor && ::minor(info.st_rdev) == ptmxMinor)
        return DeviceKind::Multiplexer;
    if (major >= firstPtyMajor && major <= lastPtyMajor)
        return DeviceKind::PseudoTerminal;
    return DeviceKind::Other;
}

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

// Where the symbolic link at path points, as an absolute path; empty when
// path is no symbolic link.
QString linkTarget(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(local.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return QString();
    char target[PATH_MAX];
    const ssize_t length = ::readlink(local.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return QString();
    const QString text = QFile::decodeName(QByteArray(target, length));
    return QDir::cleanPath(text.startsWith(u'/') ? text : folderOf(path) + u'/' + text);
}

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

QByteArray CanonicalPathOf(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (path.size() >= PATH_MAX || ::realpath(path.constData(), resolved) == nullptr)
        return QByteArray();
    return QByteArray(resolved);
}

QStringList LinksOnTheWay(const QString &path)
{
    QStringList way;
    for (QString next = path; !next.isEmpty() && way.size() < maxLinks; next = linkTarget(next))
        way.append(next);
    return way;
}

ResolvedDevice ResolveDevice(const QByteArray &name)
{
    ResolvedDevice device;
    const QByteArray path = DevicePathOf(name);
    if (path.size() >= PATH_MAX) {
        device.status = ResolvedDevice::TooLong;
        return device;
    }
    device.target = CanonicalPathOf(path);
    if (device.target.isEmpty()) {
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
    const DeviceKind kind = kindOf(device.target.constData());
    if (kind == DeviceKind::Multiplexer) {
        device.status = ResolvedDevice::Multiplexer;
        return device;
    }
    device.pseudoTerminal = kind == DeviceKind::PseudoTerminal;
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

QByteArray AbsoluteDevicePathOf(const QByteArray &name)
{
    const QString path = QFile::decodeName(DevicePathOf(name));
    return QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

bool ReturnCanBeTold(const QByteArray &name, const ResolvedDevice &device)
{
    return !device.pseudoTerminal || AbsoluteDevicePathOf(name) != device.target;
}

QByteArray LockFileName(const QByteArray &path)
{
    const QByteArray underDev("/dev/");
    QByteArray name = path.startsWith(underDev) ? path.mid(underDev.size()) : path;
    name.replace('/', '_');
    return "LCK.." + name;
}
