// The board's history under the fastest board there is: a simulated week at
// the drain's ceiling of 100 reports a second, every report a change, fed
// to History::add with a simulated clock. Prints the cost per report (mean
// and the slowest batches of 1000, in CPU time), the history's memory (its
// own count and the process's RSS growth), the frame time of the chart over
// those 7 days at scale 1 and 2, and the time to open the history window
// (shown and painted once).
//
//   bench_history [--days N] [--frames N]
//
// The last line has the figures as name=value pairs.

#include "app/board/boardstate.h"
#include "app/board/history.h"
#include "app/historysource.h"
#include "app/historywindow.h"
#include "app/panelhistory.h"
#include "controls/chart/lanechart.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// The thread's own CPU time: the machine may be shared, and a wait for the
// processor is not a cost of the code.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
};

double msSince(double start)
{
    return Clock::now() - start;
}

double rssMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Report n of the flood: the nine lanes in turn, each one a change.
BoardEvent flood(qint64 n, qint64 steadyMs)
{
    BoardEvent event;
    event.time = { steadyMs, 1'800'000'000'000 + steadyMs };
    const int lane = int(n % 9);
    const bool on = (n / 9) % 2;
    if (lane < 4) {
        event.kind = BoardEvent::Kind::Relay;
        event.number = quint8(lane + 1);
        event.value = on;
    } else if (lane < 8) {
        event.kind = BoardEvent::Kind::Input;
        event.number = quint8(lane - 3);
        event.value = on;
    } else {
        event.kind = BoardEvent::Kind::Temperature;
        event.value = qint16((n / 9) % 256);
    }
    return event;
}

double frames(const LaneChart &chart, qreal ratio, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const QImage image = chart.render(ratio);
        times.push_back(msSince(start));
        if (image.isNull())
            std::printf("no image\n");
    }
    std::sort(times.begin(), times.end());
    std::printf("frame, %d x %d logical at scale %.0f, %lld s in view: median %.2f ms, max %.2f ms "
                "(%d frames)\n",
        chart.width(), chart.height(), ratio, static_cast<long long>(chart.spanMs() / 1000),
        times[times.size() / 2], times.back(), count);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int days = 7;
    int frameCount = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--days"))
            days = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames"))
            frameCount = std::atoi(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    double openEmpty = 0;
    QApplication app(argc, argv);

    // Opening the window with an empty history, as a panel just started.
    {
        BoardState board;
        PanelHistory history(&board);
        const auto start = Clock::now();
        history.showWindow();
        history.window()->grab();
        openEmpty = msSince(start);
        std::printf("window opening, empty history: %.2f ms\n", openEmpty);
    }

    const double rssBefore = rssMiB();
    History history;
    const qint64 total = qint64(days) * 24 * 3600 * 100 + 3600 * 100;
    std::vector<double> batches;
    batches.reserve(std::size_t(total / 1000 + 1));
    std::size_t peakBytes = 0;
    const auto start = Clock::now();
    for (qint64 n = 0; n < total; n += 1000) {
        const auto batch = Clock::now();
        for (qint64 k = n; k < n + 1000 && k < total; ++k)
            history.add(flood(k, k * 10));
        batches.push_back(msSince(batch));
        if (n % 1000000 == 0)
            peakBytes = std::max(peakBytes, history.memoryBytes());
    }
    const double elapsed = msSince(start);
    peakBytes = std::max(peakBytes, history.memoryBytes());
    std::printf("reports added: %lld (%d days and an hour at 100/s, every one a change)\n",
        static_cast<long long>(total), days);
    std::sort(batches.begin(), batches.end());
    const double addMean = elapsed * 1e6 / double(total);
    const double addP999 = batches[batches.size() * 999 / 1000] * 1e6 / 1000;
    std::printf(
        "cost per report (CPU): mean %.1f ns; batches of 1000: p99.9 %.1f ns, worst %.1f ns "
        "each\n",
        addMean, addP999, batches.back() * 1e6 / 1000);
    const double rssGrowth = rssMiB() - rssBefore;
    std::printf("history memory: %.2f MiB at the end, %.2f MiB at most (%zu exact, %zu slots); "
                "RSS grew %.2f MiB\n",
        double(history.memoryBytes()) / 1048576, double(peakBytes) / 1048576, history.exactCount(),
        history.slotCount(), rssMiB() - rssBefore);

    HistorySource source(history);
    LaneChart chart;
    chart.setSource(&source);
    chart.resize(1000, chart.minimumSizeHint().height());
    chart.setSpanMs(LaneChart::MaxSpanMs);
    const double frame1 = frames(chart, 1, frameCount);
    const double frame2 = frames(chart, 2, frameCount);
    chart.setSpanMs(3600 * 1000);
    const double frameHour = frames(chart, 2, frameCount);

    // Opening the window over that week.
    double openWeek = 0;
    {
        HistoryWindow window;
        const auto open = Clock::now();
        window.setSource(&source);
        window.show();
        window.grab();
        openWeek = msSince(open);
        std::printf("window opening, a week of flood: %.2f ms\n", openWeek);
    }
    // For scripts/bench.
    std::printf("add_mean_ns=%.1f add_p999_ns=%.1f memory_mib=%.2f rss_growth_mib=%.2f "
                "frame1_ms=%.2f frame2_ms=%.2f frame2_hour_ms=%.2f open_empty_ms=%.2f "
                "open_week_ms=%.2f\n",
        addMean, addP999, double(peakBytes) / 1048576, rssGrowth, frame1, frame2, frameHour,
        openEmpty, openWeek);
    return 0;
}
