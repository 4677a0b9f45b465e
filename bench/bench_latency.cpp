// Byte-to-screen latency of the running panel: the main window with its real
// Timer1, connected to a pseudo-terminal board that sends relay 1's report
// ('1' on, then '5' off, alternating) at random moments. For each report it
// measures the time from the byte's write until R1lbl holds the new caption
// (the tick that read it) and until R1lbl paints it. Run with
// QT_QPA_PLATFORM=offscreen.
//
// With --free-running Timer1 is woken after every tick, a poll that never
// sleeps, for a side-by-side figure.
//
//   bench_latency [--reports N] [--seed S] [--free-running]
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "benchapplication.h"
#include "benchargs.h"
#include "benchstats.h"
#include "connectedwindow.h"
#include "ptyboard.h"
#include "toolkit/label.h"
#include "toolkit/timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Watches R1lbl: the first event after its caption changed marks the moment
// the tick wrote it (setting the caption resizes the label and setting its
// colour changes its palette, both delivered at once); the first paint of the
// new caption marks the moment it reached the screen.
class CaptionWatch : public QObject {
public:
    CaptionWatch(TLabel *label, std::atomic<qint64> &sentAt, std::atomic<int> &handled)
        : m_label(label)
        , m_sentAt(sentAt)
        , m_handled(handled)
        , m_setCaption(label->Caption())
        , m_paintedCaption(label->Caption())
    {
        label->installEventFilter(this);
    }

    std::vector<double> captionMs;
    std::vector<double> paintMs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label)
            return false;
        const QString caption = m_label->Caption();
        if (caption != m_setCaption) {
            m_setCaption = caption;
            captionMs.push_back(double(nowNs() - m_sentAt.load()) / 1e6);
        }
        if (event->type() == QEvent::Paint && caption != m_paintedCaption) {
            m_paintedCaption = caption;
            paintMs.push_back(double(nowNs() - m_sentAt.load()) / 1e6);
            m_handled.fetch_add(1);
        }
        return false;
    }

private:
    TLabel *m_label;
    std::atomic<qint64> &m_sentAt;
    std::atomic<int> &m_handled;
    QString m_setCaption;
    QString m_paintedCaption;
};

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const long reports = argument(argc, argv, "--reports", 1000);
    const auto seed = static_cast<unsigned>(argument(argc, argv, "--seed", 1));
    const bool freeRunning = flag(argc, argv, "--free-running");

    PtyBoard board;
    if (!board.isValid()) {
        std::fprintf(stderr, "bench_latency: no pseudo-terminal\n");
        return 1;
    }
    const auto form = connectedWindow(board);
    AwaitPolling(*form);
    app.watch(form.get());
    app.setFreeRunning(freeRunning);

    std::atomic<qint64> sentAt { 0 };
    std::atomic<int> handled { 0 };
    std::atomic<long> lost { 0 };
    CaptionWatch watch(form->R1lbl, sentAt, handled);

    std::thread writer([&] {
        std::mt19937 random(seed);
        // Gaps of 3 to 23 ms put the reports at every phase of the 10 ms poll.
        std::uniform_int_distribution<int> gapUs(3000, 23000);
        for (long i = 0; i < reports; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
            const char byte = i % 2 == 0 ? '1' : '5';
            sentAt.store(nowNs());
            board.send(QByteArray(1, byte));
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            while (handled.load() <= i && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (handled.load() <= i) {
                lost.fetch_add(1);
                break;
            }
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    writer.join();

    const auto report = [](const char *what, const std::vector<double> &ms) {
        std::printf("%s_p50_ms=%.3f %s_p99_ms=%.3f %s_max_ms=%.3f ", what, Percentile(ms, 0.5),
            what, Percentile(ms, 0.99), what, Percentile(ms, 1.0));
    };
    std::printf("poll=%s reports=%zu lost=%ld ", freeRunning ? "free-running" : "sleeping",
        watch.paintMs.size(), lost.load());
    report("caption", watch.captionMs);
    report("paint", watch.paintMs);
    std::printf("\n");
    return lost.load() == 0 ? 0 : 1;
}
