// The panel after an unplug, in one run: the wake-ups a second of the main
// window (offscreen) when idle and not connected, when connected with
// nothing arriving, and while it waits for a device that went away; then the
// time from the device's return (its stable link made again, to a new
// pseudo-terminal) to the status line reading "Connected: Com1", over a
// number of returns; last, the wait alone on folders that nothing touches. Prints one line of
// key=value pairs. Every window includes the one wake-up that ends it.
//
//   bench_reconnect [--seconds S] [--returns N]
#include "benchargs.h"
#include "benchstats.h"

#include "app/mainform.h"
#include "app/serial/devicereturn.h"
#include "app/serial/serialcontrol.h"
#include "connectedwindow.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/label.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <stdio.h>

using namespace Qt::StringLiterals;

namespace {

// Times any thread of this process went to sleep, so woke again.
long wakeupsSoFar()
{
    long total = 0;
    const QStringList tasks
        = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile status(u"/proc/self/task/"_s + task + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
        }
    }
    return total;
}

// Runs the event loop for that long, with nothing of ours awake meanwhile
// but the one timer that ends it, and returns the wake-ups a second.
double wakeupsPerSecond(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const long before = wakeupsSoFar();
    loop.exec();
    return double(wakeupsSoFar() - before) / seconds;
}

bool runUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void makeLink(const QString &target, const QString &link)
{
    const QString aside = link + u".new"_s;
    QFile::remove(aside);
    QFile::link(target, aside);
    ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(link).constData());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = int(argument(argc, argv, "--seconds", 10));
    const int returns = int(argument(argc, argv, "--returns", 20));
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QTemporaryDir dir;
    const QString link = dir.filePath(u"board"_s);
    auto board = std::make_unique<PtyBoard>();
    makeLink(board->path(), link);
    pointCom1At(link);

    TForm1 form;
    form.show();
    QTest::qWait(1500); // past the first tick, onto the sleeping 10 ms grid
    const double idleClosed = wakeupsPerSecond(seconds);

    connectCom1(form);
    if (!form.MSComm1->PortOpen()) {
        std::fprintf(stderr, "bench_reconnect: Com1 did not open\n");
        return 1;
    }
    QTest::qWait(200);
    const double idleOpen = wakeupsPerSecond(seconds);

    // Pulled: one report, dismissed; then the panel waits.
    const auto vanish = [&] {
        MessageBoxWatcher watcher;
        board->vanish();
        QFile::remove(link);
        return runUntil([&] { return watcher.count() == 1 && !watcher.isOpen(); })
            && !form.MSComm1->PortOpen();
    };
    if (!vanish()) {
        std::fprintf(stderr, "bench_reconnect: the vanish was not reported\n");
        return 1;
    }
    QTest::qWait(200);
    // Each change in a watched folder wakes the waiting panel, as it
    // should; on a busy machine /dev/pts changes whenever a program makes a
    // pseudo-terminal. They are counted, so the figure can be told apart
    // from wake-ups of its own.
    int changes = 0;
    if (auto *watcher = form.findChild<QFileSystemWatcher *>())
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &form, [&] { ++changes; });
    const double waiting = wakeupsPerSecond(seconds);
    const double changesPerSecond = double(changes) / seconds;

    std::vector<double> returnMs;
    for (int i = 0; i < returns; ++i) {
        if (i > 0 && !vanish()) {
            std::fprintf(stderr, "bench_reconnect: vanish %d was not reported\n", i);
            return 1;
        }
        board = std::make_unique<PtyBoard>();
        // The node is there before its stable name, as with udev.
        QTest::qWait(20);
        QEventLoop loop;
        QElapsedTimer clock;
        QObject::connect(form.Statelbl, &TLabel::captionChanged, &loop, [&](const QString &text) {
            if (text == u"Connected: Com1")
                loop.quit();
        });
        // A timer of this round's own: a single shot would fire after the
        // round, and wake the windows measured later.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(5000);
        clock.start();
        makeLink(board->path(), link);
        loop.exec();
        if (!form.MSComm1->PortOpen()) {
            std::fprintf(stderr, "bench_reconnect: return %d did not connect\n", i);
            return 1;
        }
        returnMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    // The wait alone, for a name and a device in folders of their own that
    // nothing else touches: what waiting costs without changes.
    QTemporaryDir quiet;
    DeviceReturn alone;
    alone.waitFor(QFile::encodeName(quiet.filePath(u"by-id/board"_s)),
        QFile::encodeName(quiet.filePath(u"dev/ttyUSB0"_s)), [] { return false; });
    const double waitingQuiet = wakeupsPerSecond(seconds);
    alone.stop();

    std::printf("idle_closed_wps=%.2f idle_open_wps=%.2f waiting_wps=%.2f "
                "waiting_changes_per_s=%.2f waiting_quiet_wps=%.2f seconds=%d returns=%d "
                "return_p50_ms=%.3f return_p99_ms=%.3f return_max_ms=%.3f\n",
        idleClosed, idleOpen, waiting, changesPerSecond, waitingQuiet, seconds, returns,
        Percentile(returnMs, 0.5), Percentile(returnMs, 0.99), Percentile(returnMs, 1.0));
    return 0;
}
