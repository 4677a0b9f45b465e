#include "app/serial/devicereturn.h"

#include "app/serial/portdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

// The character majors of pseudo-terminal slaves (UNIX98_PTY_SLAVE_MAJOR and
// the seven after it).
constexpr unsigned firstPtyMajor = 136;
constexpr unsigned lastPtyMajor = 143;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The file system stamps changes from the coarse clock.
qint64 fileClockNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

// The name as ResolveDevice takes it (DevicePathOf), made absolute.
QString absoluteName(const QString &name)
{
    const QString path = QFile::decodeName(DevicePathOf(QFile::encodeName(name)));
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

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

} // namespace

bool ReturnCanBeTold(const QByteArray &name, const QByteArray &target)
{
    const QString device = QFile::decodeName(target);
    return !device.startsWith(u"/dev/pts/") || absoluteName(QFile::decodeName(name)) != device;
}

DeviceReturn::DeviceReturn(QObject *owner)
    : QObject(owner)
    , m_watcher(new QFileSystemWatcher(this))
{
    m_nextAttempt.setSingleShot(true);
    connect(&m_nextAttempt, &QTimer::timeout, this, &DeviceReturn::attempt);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceReturn::onFolderChanged);
}

DeviceReturn::~DeviceReturn() = default;

void DeviceReturn::waitFor(const QByteArray &name, const QByteArray &target, Attempt attempt)
{
    stop();
    m_name = absoluteName(QFile::decodeName(name));
    m_target = QFile::decodeName(target);
    m_attempt = std::move(attempt);
    m_sinceNs = fileClockNow();
    watchTheWay();
    // A device that came back before the watch was set leads elsewhere now,
    // and no change will tell of it. One that still leads to the old target
    // must first go: the line it has hung up.
    const ResolvedDevice now = ResolveDevice(QFile::encodeName(m_name));
    if (now.status == ResolvedDevice::Found && now.target != target)
        onFolderChanged();
}

void DeviceReturn::stop()
{
    m_attempt = nullptr;
    m_nextAttempt.stop();
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
}

QStringList DeviceReturn::watchedFolders() const
{
    return m_watcher->directories();
}

QStringList DeviceReturn::foldersOnTheWay() const
{
    QStringList folders;
    const auto addFolderOf = [&folders](const QString &path) {
        QString folder = folderOf(path);
        while (folder != u"/" && !QFileInfo(folder).isDir())
            folder = folderOf(folder);
        if (!folders.contains(folder))
            folders.append(folder);
    };
    QString path = m_name;
    for (int hop = 0; hop < maxLinks && !path.isEmpty(); ++hop) {
        addFolderOf(path);
        path = linkTarget(path);
    }
    if (!m_target.isEmpty())
        addFolderOf(m_target);
    return folders;
}

void DeviceReturn::watchTheWay()
{
    const QStringList wanted = foldersOnTheWay();
    const QStringList watched = m_watcher->directories();
    QStringList stale;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            stale.append(folder);
    }
    QStringList added;
    for (const QString &folder : wanted) {
        if (!watched.contains(folder))
            added.append(folder);
    }
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void DeviceReturn::onFolderChanged()
{
    if (!m_attempt)
        return;
    // A burst of changes (a node, its links, its mode) leads to one attempt.
    m_sinceChange.start();
    m_retryMs = FirstRetryMs;
    m_nextAttempt.start(0);
}

bool DeviceReturn::nameLeadsToAFile() const
{
    return ResolveDevice(QFile::encodeName(m_name)).status != ResolvedDevice::Missing;
}

bool DeviceReturn::mayBeTheDevice() const
{
    const ResolvedDevice device = ResolveDevice(QFile::encodeName(m_name));
    // A name that leads nowhere (or to what no opening takes) cannot open:
    // trying would only fail, and every change in /dev/pts or /dev would be
    // one more failure in the line's trace.
    if (device.status != ResolvedDevice::Found)
        return false;
    struct stat info { };
    if (::stat(device.target.constData(), &info) != 0 || !S_ISCHR(info.st_mode)
        || ::major(info.st_rdev) < firstPtyMajor || ::major(info.st_rdev) > lastPtyMajor)
        return true;
    QString path = m_name;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat link { };
        if (::lstat(QFile::encodeName(path).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return false;
        if (nanoseconds(link.st_ctim) >= m_sinceNs)
            return true;
        path = linkTarget(path);
    }
    return false;
}

void DeviceReturn::attempt()
{
    if (!m_attempt)
        return;
    // The links may lead elsewhere now, and folders on the way may have come
    // or gone. Watching first, trying second: what changes in between is
    // seen either by this attempt or by the watch.
    watchTheWay();
    if (!mayBeTheDevice())
        return;
    const Attempt tryToOpen = m_attempt;
    if (tryToOpen()) {
        stop();
        Q_EMIT returned();
        return;
    }
    if (!m_attempt || !nameLeadsToAFile() || m_sinceChange.elapsed() >= RetryWindowMs)
        return;
    m_nextAttempt.start(m_retryMs);
    m_retryMs = qMin(2 * m_retryMs, LongestRetryMs);
}
