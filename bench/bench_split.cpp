// The share of two-byte reports that the poll splits. A writer thread sends
// temperature reports, "+" and then its value byte 1.04 ms later (one byte's
// time on a 9600-baud 8N1 line), at random moments, so at every phase of the
// 10 ms grid; the real window's Timer1 reads them. A report whose two bytes
// a tick reads apart is read as two frames ("Temp: 0", then the value taken
// as a code). Reading every 10 ms, the share split is about the gap over the
// period, 1.04 / 10. Run with QT_QPA_PLATFORM=offscreen.
//
// With --free-running Timer1 is woken after every tick, a poll that never
// sleeps, for a side-by-side figure.
//
//   bench_split [--reports N] [--seed S] [--gap-us U] [--free-running]
#include "app/mainform.h"
#include "benchapplication.h"
#include "benchargs.h"
#include "connectedwindow.h"
#include "ptyboard.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const long reports = argument(argc, argv, "--reports", 1000);
    const auto seed = static_cast<unsigned>(argument(argc, argv, "--seed", 1));
    const long gapUs = argument(argc, argv, "--gap-us", 1040);
    const bool freeRunning = flag(argc, argv, "--free-running");

    PtyBoard board;
    if (!board.isValid()) {
        std::fprintf(stderr, "bench_split: no pseudo-terminal\n");
        return 1;
    }
    const auto form = connectedWindow(board);
    AwaitPolling(*form);
    app.watch(form.get());
    app.setFreeRunning(freeRunning);

    std::thread writer([&] {
        std::mt19937 random(seed);
        // 25 to 45 ms apart: each report is read (in one tick or two) before
        // the next one comes, and the next starts at a random phase.
        std::uniform_int_distribution<int> pauseUs(25000, 45000);
        for (long i = 0; i < reports; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            const auto first = Clock::now();
            board.send("+");
            // A sleep overshoots by tens of microseconds here, so the last of
            // the gap is waited on the clock; sleeping through the rest leaves
            // a core to the panel, which must read the first byte meanwhile.
            const auto second = first + std::chrono::microseconds(gapUs);
            std::this_thread::sleep_until(second - std::chrono::microseconds(250));
            while (Clock::now() < second) { }
            board.send("\x19");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    writer.join();

    // A whole report is one frame of two bytes; a split one two frames of one.
    const qint64 oneByteFrames = 2 * app.framesRead() - app.bytesRead();
    const qint64 split = oneByteFrames / 2;
    const bool complete = app.bytesRead() == 2 * reports;
    std::printf("poll=%s reports=%ld gap_us=%ld bytes_read=%lld frames=%lld split=%lld "
                "split_pct=%.2f complete=%s\n",
        freeRunning ? "free-running" : "sleeping", reports, gapUs,
        static_cast<long long>(app.bytesRead()), static_cast<long long>(app.framesRead()),
        static_cast<long long>(split), 100.0 * double(split) / double(reports),
        complete ? "yes" : "no");
    return complete ? 0 : 1;
}
