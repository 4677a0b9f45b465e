// The record on disk. --lines N: how many lines a second the writer keeps
// up with (N entries queued at once, timed until the last one is on disk,
// the median of --rounds); --open-mb M: the time and the memory it takes to
// read back a record of M MB (made first, outside the timing), line by line
// as the history window's "Open Record…" reads it; --open-history-mb M: the
// same into a History, as "Open Record…" opens it (the record's lines
// summarised as they go in). Prints key=value lines.
// The folder is --dir, else a fresh one under /tmp.
#include "app/board/history.h"
#include "app/board/recordline.h"
#include "app/board/recordopen.h"
#include "app/board/recordwriter.h"
#include "benchargs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// 2026-12-18T04:10:05.123Z
constexpr qint64 start = 1797567005123;

RecordEntry entryAt(long i)
{
    RecordEntry entry;
    entry.port = 1;
    // Mostly temperatures, as a board sends them, with a relay and an input
    // changing between them.
    switch (i % 4) {
    case 0:
    case 2:
        entry.event.kind = BoardEvent::Kind::Temperature;
        entry.event.value = qint16(i % 200);
        break;
    case 1:
        entry.event.kind = BoardEvent::Kind::Relay;
        entry.event.number = quint8(1 + i % 16 / 4);
        entry.event.value = qint16(i / 4 % 2);
        break;
    default:
        entry.event.kind = BoardEvent::Kind::Input;
        entry.event.number = quint8(1 + i % 16 / 4);
        entry.event.value = qint16(i / 4 % 2);
        break;
    }
    entry.event.time = { start + i * 10, start + i * 10 };
    return entry;
}

// The largest resident size since the last reset, in KiB.
long peakKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

int writeLines(const QString &folder, long lines, long rounds)
{
    std::vector<double> rates;
    for (long round = 0; round < rounds; ++round) {
        const QString path = folder + u"/lines-%1.csv"_s.arg(round);
        QElapsedTimer timer;
        timer.start();
        {
            std::unique_ptr<RecordWriter> writer = RecordWriter::open(path, int(lines));
            for (long i = 0; i < lines; ++i)
                writer->write(entryAt(i));
            // Closing waits until every line is written.
        }
        rates.push_back(double(lines) / (double(timer.nsecsElapsed()) / 1e9));
        QFile::remove(path);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("writer_lines=%ld writer_lines_per_s=%.0f\n", lines, rates[rates.size() / 2]);
    return 0;
}

// A record of about that many MB in the folder, made once.
QString makeRecord(const QString &folder, long megabytes)
{
    const QString path = folder + u"/open-%1.csv"_s.arg(megabytes);
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(RecordLine::Header());
    QByteArray chunk;
    long i = 0;
    while (file.size() < megabytes * 1000 * 1000) {
        chunk.clear();
        for (int n = 0; n < 10000; ++n)
            chunk += RecordLine::Line(entryAt(i++));
        file.write(chunk);
    }
    return path;
}

int openRecord(const QString &folder, long megabytes)
{
    const QString path = makeRecord(folder, megabytes);
    if (path.isEmpty())
        return 1;
    const long size = long(QFile(path).size());
    resetPeak();
    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    long entries = 0;
    qint64 lastMs = 0;
    const RecordOpen::Result result = RecordOpen::Read(path, [&](const RecordEntry &entry) {
        ++entries;
        lastMs = entry.event.time.wallMs;
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long peak = peakKiB();
    std::printf("open_bytes=%ld open_entries=%ld open_s=%.3f open_peak_growth_kib=%ld "
                "open_problems=%d last=%lld\n",
        size, entries, seconds, peak - before, result.problems.isEmpty() ? 0 : 1,
        static_cast<long long>(lastMs));
    return 0;
}

int openIntoHistory(const QString &folder, long megabytes)
{
    const QString path = makeRecord(folder, megabytes);
    if (path.isEmpty())
        return 1;
    const long size = long(QFile(path).size());
    resetPeak();
    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    History history;
    long entries = 0;
    const RecordOpen::Result result = RecordOpen::Read(path, [&](const RecordEntry &entry) {
        ++entries;
        history.add(entry.event);
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long peak = peakKiB();
    std::printf("history_open_bytes=%ld history_open_entries=%ld history_open_s=%.3f "
                "history_open_peak_growth_kib=%ld history_open_memory_kib=%zu "
                "history_open_exact=%zu history_open_slots=%zu history_open_problems=%d\n",
        size, entries, seconds, peak - before, history.memoryBytes() / 1024, history.exactCount(),
        history.slotCount(), result.problems.isEmpty() ? 0 : 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The local time of every line, the same on every machine.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QTemporaryDir fresh;
    QString folder = fresh.path();
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--dir") == 0)
            folder = QString::fromLocal8Bit(argv[i + 1]);
    }
    const long lines = argument(argc, argv, "--lines", 0);
    const long megabytes = argument(argc, argv, "--open-mb", 0);
    const long historyMegabytes = argument(argc, argv, "--open-history-mb", 0);
    if (lines > 0 && writeLines(folder, lines, argument(argc, argv, "--rounds", 5)) != 0)
        return 1;
    if (megabytes > 0 && openRecord(folder, megabytes) != 0)
        return 1;
    if (historyMegabytes > 0 && openIntoHistory(folder, historyMegabytes) != 0)
        return 1;
    for (const long made : { megabytes, historyMegabytes })
        QFile::remove(folder + u"/open-%1.csv"_s.arg(made));
    if (lines <= 0 && megabytes <= 0 && historyMegabytes <= 0) {
        std::fprintf(stderr,
            "usage: bench_record [--lines N [--rounds R]] [--open-mb M] [--open-history-mb M] "
            "[--dir D]\n");
        return 2;
    }
    return 0;
}
