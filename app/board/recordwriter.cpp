#include "app/board/recordwriter.h"

#include "toolkit/exception.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One line to write: an entry, or the count of entries dropped from the
// entry's time on.
struct QueuedLine {
    RecordEntry entry;
    quint64 dropped = 0;
};

QString systemReason(int error)
{
    return qt_error_string(error);
}

// What an existing regular file ends with and begins with, as far as it can
// be read: appending to a file cut off mid-line must not glue the first new
// line to that piece, and a file that is no record is not written to.
struct FileStart {
    bool endsWithLineEnd = true;
    bool isRecord = true;
};

FileStart inspect(const QByteArray &nativePath, off_t size)
{
    FileStart start;
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return start;
    char last = '\n';
    if (::pread(fd, &last, 1, size - 1) == 1)
        start.endsWithLineEnd = last == '\n';
    char first[128];
    const ssize_t got = ::pread(fd, first, sizeof first, 0);
    ::close(fd);
    if (got <= 0)
        return start;
    QByteArrayView head(first, got);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    const qsizetype end = head.indexOf('\n');
    if (end >= 0 || got < qsizetype(sizeof first)) {
        const std::optional<RecordLine::Parsed> parsed
            = RecordLine::Parse(end >= 0 ? head.first(end + 1) : head);
        start.isRecord = parsed.has_value();
    } else {
        start.isRecord = false;
    }
    return start;
}

} // namespace

struct RecordWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<QueuedLine> queue;
    size_t capacity = 0;
    quint64 pendingDropped = 0;
    qint64 firstDroppedMs = 0;
    quint64 droppedTotal = 0;
    bool stopping = false;
    bool done = false;
    // The thread waits for the first entry of a batch; only then does a
    // new entry wake it.
    bool waiting = false;
    // Where the failure is told; cleared under the mutex when the writer
    // object goes, so the thread never posts to an object that is gone.
    RecordWriter *owner = nullptr;

    QString path;
    int fd = -1;
    // Wakes the thread from a wait for a full FIFO to take more.
    int wakeFd = -1;
    // A regular file: cut back after a failed write. Anything else (a FIFO,
    // a device) is written without blocking, waiting in poll().
    bool regular = true;
    QByteArray first;
};

std::unique_ptr<RecordWriter> RecordWriter::open(const QString &path, int capacity)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before { };
    const bool isFifo = ::stat(native.constData(), &before) == 0 && S_ISFIFO(before.st_mode);
    // A FIFO is opened for reading too (Linux allows it): then the opening
    // never waits for a reader, and the lines wait in the pipe until one
    // comes. O_NONBLOCK keeps a FIFO made in between from blocking.
    const int fd = isFifo
        ? ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)
        : ::open(native.constData(),
            O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Exception(CannotOpen(path, systemReason(errno)));
    struct stat opened { };
    ::fstat(fd, &opened);
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->fd = fd;
    shared->regular = S_ISREG(opened.st_mode);
    shared->capacity = size_t(qMax(1, capacity));
    shared->queue.reserve(shared->capacity + 1);
    if (shared->regular) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (opened.st_size == 0) {
            shared->first = RecordLine::Header();
        } else {
            const FileStart start = inspect(native, opened.st_size);
            if (!start.isRecord) {
                ::close(fd);
                throw Exception(CannotOpen(path,
                    u"it holds something else than a record of the board (its first line is "
                    u"not \"time,port,event,number,value\" nor a line of a record)"_s));
            }
            if (!start.endsWithLineEnd)
                shared->first = QByteArrayLiteral("\r\n");
        }
    } else {
        shared->first = RecordLine::Header();
    }
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return std::unique_ptr<RecordWriter>(new RecordWriter(path, std::move(shared)));
}

RecordWriter::RecordWriter(const QString &path, std::shared_ptr<Shared> shared)
    : m_path(path)
    , m_shared(std::move(shared))
{
    m_shared->owner = this;
    m_thread = std::thread(&RecordWriter::run, m_shared);
}

RecordWriter::~RecordWriter()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->stopping = true;
    m_shared->wake.notify_one();
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(m_shared->wakeFd, &one, sizeof one);
    // A write to a network folder that hangs in the kernel cannot be woken:
    // the thread is left to finish on its own, with its share of the state.
    if (m_shared->finished.wait_for(
            lock, std::chrono::milliseconds(CloseWaitMs), [this] { return m_shared->done; })) {
        lock.unlock();
        m_thread.join();
    } else {
        lock.unlock();
        m_thread.detach();
    }
}

QString RecordWriter::CannotOpen(const QString &path, const QString &reason)
{
    return u"Cannot record to %1: %2"_s.arg(path, reason);
}

QString RecordWriter::Stopped(const QString &path, const QString &reason)
{
    return u"Recording to %1 stopped: %2"_s.arg(path, reason);
}

void RecordWriter::write(const RecordEntry &entry)
{
    Shared &shared = *m_shared;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.stopping || shared.done)
            return;
        const size_t needed = shared.pendingDropped > 0 ? 2 : 1;
        if (shared.queue.size() + needed > shared.capacity) {
            if (shared.pendingDropped == 0)
                shared.firstDroppedMs = entry.event.time.wallMs;
            ++shared.pendingDropped;
            ++shared.droppedTotal;
            return;
        }
        if (shared.pendingDropped > 0) {
            QueuedLine count;
            count.entry.event.time.wallMs = shared.firstDroppedMs;
            count.dropped = shared.pendingDropped;
            shared.queue.push_back(count);
            shared.pendingDropped = 0;
        }
        shared.queue.push_back({ entry, 0 });
        wake = shared.waiting;
        shared.waiting = false;
    }
    if (wake)
        shared.wake.notify_one();
}

quint64 RecordWriter::droppedCount() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->droppedTotal;
}

namespace {

// Writes all of `bytes`; 0, or the error that stopped it. On a regular
// file a failure part way is cut back to the last whole line. A device
// that takes nothing more is waited for, until `stopping` says to give up.
int writeAll(int fd, int wakeFd, bool regular, const QByteArray &bytes,
    const std::function<bool()> &stopping)
{
    const off_t start = regular ? ::lseek(fd, 0, SEEK_END) : -1;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        const int error = n < 0 ? errno : ENOSPC;
        if (error == EINTR)
            continue;
        if (error == EAGAIN && !regular) {
            if (stopping())
                return 0;
            pollfd waits[] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
            ::poll(waits, 2, -1);
            if (waits[1].revents & POLLIN) {
                quint64 count = 0;
                [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
            }
            continue;
        }
        if (regular && start >= 0) {
            const qsizetype lastLineEnd = bytes.first(written).lastIndexOf('\n');
            [[maybe_unused]] const int cut = ::ftruncate(fd, start + lastLineEnd + 1);
        }
        return error;
    }
    return 0;
}

} // namespace

void RecordWriter::run(const std::shared_ptr<Shared> &shared)
{
    std::vector<QueuedLine> batch;
    batch.reserve(shared->capacity + 1);
    QByteArray bytes = shared->first;
    const auto stopping = [&shared] {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->stopping;
    };
    for (;;) {
        bool last = false;
        if (bytes.isEmpty()) {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->waiting = true;
            shared->wake.wait(
                lock, [&shared] { return !shared->queue.empty() || shared->stopping; });
            shared->waiting = false;
            // What comes in the next moment goes out with the first entry,
            // in one write and one wake-up: the board sends up to 100
            // reports a second.
            shared->wake.wait_for(
                lock, std::chrono::milliseconds(GatherMs), [&shared] { return shared->stopping; });
            if (shared->stopping && shared->pendingDropped > 0) {
                QueuedLine count;
                count.entry.event.time.wallMs = shared->firstDroppedMs;
                count.dropped = shared->pendingDropped;
                shared->queue.push_back(count);
                shared->pendingDropped = 0;
            }
            batch.swap(shared->queue);
            last = shared->stopping;
        }
        for (const QueuedLine &line : batch) {
            bytes += line.dropped > 0
                ? RecordLine::DroppedLine(line.entry.event.time.wallMs, line.dropped)
                : RecordLine::Line(line.entry);
        }
        batch.clear();
        const int error = writeAll(shared->fd, shared->wakeFd, shared->regular, bytes, stopping);
        bytes.clear();
        if (error != 0) {
            const QString message = Stopped(shared->path, systemReason(error));
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->stopping = true;
            if (RecordWriter *owner = shared->owner) {
                QMetaObject::invokeMethod(
                    owner, [owner, message] { Q_EMIT owner->failed(message); },
                    Qt::QueuedConnection);
            }
            break;
        }
        if (last)
            break;
    }
    ::close(shared->fd);
    ::close(shared->wakeFd);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done = true;
    shared->finished.notify_all();
}
