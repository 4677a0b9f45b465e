// Backlog of the running panel under a full-rate board: a pseudo-terminal
// board sends two-byte reports paced at 960 bytes a second (9600 baud, 8N1)
// for a while, then stops. The main window reads one frame per tick of its
// real Timer1, so it falls behind; this counts the frames that its ticks read
// while the board sends, and how long the backlog takes to drain afterwards.
// Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_drain [--seconds S] [--rate BYTES_PER_S] [--drain-timeout S]
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "benchapplication.h"
#include "benchargs.h"
#include "connectedwindow.h"
#include "ptyboard.h"
#include "toolkit/timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const long seconds = argument(argc, argv, "--seconds", 60);
    const long rate = argument(argc, argv, "--rate", 960);
    const long drainTimeout = argument(argc, argv, "--drain-timeout", 600);

    PtyBoard board;
    if (!board.isValid()) {
        std::fprintf(stderr, "bench_drain: no pseudo-terminal\n");
        return 1;
    }
    const auto form = connectedWindow(board);
    AwaitPolling(*form);
    app.watch(form.get());

    // Whole reports, so that each frame the panel reads is one of them:
    // relay 1 on and off, a temperature, input 1 on and off.
    static const char pattern[] = "1x5x+\x19"
                                  "AxEx";
    constexpr long patternLength = sizeof pattern - 1;

    std::atomic<long> written { 0 };
    std::atomic<bool> sending { true };
    const Clock::time_point start = Clock::now();
    std::thread writer([&] {
        long sent = 0;
        for (;;) {
            const double elapsed = secondsSince(start);
            const long due = std::min(long(elapsed * double(rate)), seconds * rate);
            if (due > sent) {
                QByteArray bytes;
                for (long i = sent; i < due; ++i)
                    bytes += pattern[i % patternLength];
                board.send(bytes);
                sent = due;
                written.store(sent);
            }
            if (sent >= seconds * rate)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sending.store(false);
    });

    // Wakes the loop below now and then, whatever else happens; the
    // processEvents overload with a time limit would not wait at all.
    QTimer wake;
    wake.start(100);
    while (sending.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double sendSeconds = secondsSince(start);
    const qint64 ticksWhileSending = app.ticks();
    const qint64 framesWhileSending = app.framesRead();
    const qint64 bytesWhileSending = app.bytesRead();
    const long total = written.load();
    const Clock::time_point sendEnd = Clock::now();

    QDeadlineTimer deadline(qint64(drainTimeout) * 1000);
    while (app.bytesRead() < total && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double drainSeconds = secondsSince(sendEnd);
    const bool drained = app.bytesRead() == total && form->MSComm1->InBufferCount() == 0;
    writer.join();

    std::printf("sent_bytes=%ld send_s=%.2f ticks_per_s=%.1f frames_per_s=%.1f "
                "bytes_read_per_s=%.1f backlog_bytes=%lld drained=%s drain_s=%.1f "
                "frames_total=%lld\n",
        total, sendSeconds, double(ticksWhileSending) / sendSeconds,
        double(framesWhileSending) / sendSeconds, double(bytesWhileSending) / sendSeconds,
        static_cast<long long>(total - bytesWhileSending), drained ? "yes" : "no", drainSeconds,
        static_cast<long long>(app.framesRead()));
    return drained ? 0 : 1;
}
