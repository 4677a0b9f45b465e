// CPU cost of one poll of the main window, Timer1Timer called directly:
// with no port open, with a port open on a pseudo-terminal and nothing
// waiting, and with a two-byte frame waiting (a relay report that changes
// R1lbl's caption, or a temperature report, also with the record running).
// Run with QT_QPA_PLATFORM=offscreen.
//
// Under callgrind, --callgrind-ticks=N runs N idle ticks with instrumentation
// on and nothing else (--instr-atstart=no), so the collected instruction
// count divided by N is the cost of one tick; --callgrind-loop counts N real
// ticks of the running Timer1 instead, the event loop's share included;
// --callgrind-frames=N counts N ticks that each read a relay frame, the
// frames delivered with instrumentation off. --trace-on turns the line's
// trace on (its lines formatted, then dropped) for any of these;
// --record-on runs the record beside them, and the count takes in the share
// of the record's own thread (formatting and writing the lines).
#include "app/board/boardrecorder.h"
#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "benchapplication.h"
#include "connectedwindow.h"
#include "ptyboard.h"
#include "toolkit/timer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The line's trace on, its lines formatted as for the terminal and then
// thrown away, so that the count is the trace's and not the terminal's.
void traceOn()
{
    QLoggingCategory::setFilterRules(u"tervane.line.debug=true"_s);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
        const QString line = qFormatLogMessage(QtDebugMsg, context, text);
        benchmark::DoNotOptimize(line.size());
    });
}

// Frames refilled at once: the pause around a refill is shared by this many
// timed ticks.
constexpr int framesPerRefill = 256;

struct Panel {
    std::unique_ptr<PtyBoard> board;
    std::unique_ptr<TForm1> form;
};

// The main window with its timer stopped, so that only the benchmark ticks;
// connected to a fresh pseudo-terminal board when asked.
Panel makePanel(bool connected)
{
    Panel panel;
    panel.board = std::make_unique<PtyBoard>();
    if (connected) {
        panel.form = connectedWindow(*panel.board, Polling::Stopped);
    } else {
        panel.form = std::make_unique<TForm1>();
        panel.form->Timer1->setEnabled(false);
        panel.form->show();
    }
    QCoreApplication::processEvents();
    return panel;
}

// Sends the bytes and turns the event loop until the serial control has
// them all buffered.
bool deliver(Panel &panel, const QByteArray &bytes)
{
    const int expected = panel.form->MSComm1->InBufferCount() + int(bytes.size());
    panel.board->send(bytes);
    QDeadlineTimer deadline(5000);
    while (panel.form->MSComm1->InBufferCount() < expected) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Let the window paint what the previous batch changed, outside the timing.
    QCoreApplication::processEvents();
    return true;
}

void BM_TickNoPortOpen(benchmark::State &state)
{
    Panel panel = makePanel(false);
    for (auto _ : state)
        panel.form->Timer1Timer(panel.form->Timer1);
}
BENCHMARK(BM_TickNoPortOpen);

void BM_TickPortOpenNothingWaiting(benchmark::State &state)
{
    Panel panel = makePanel(true);
    for (auto _ : state)
        panel.form->Timer1Timer(panel.form->Timer1);
}
BENCHMARK(BM_TickPortOpenNothingWaiting);

void runFrames(benchmark::State &state, const QByteArray &twoFrames, bool recorded = false)
{
    Panel panel = makePanel(true);
    QTemporaryDir recordDir;
    if (recorded)
        panel.form->recorder().start(recordDir.filePath(u"bench.csv"_s));
    QByteArray batch;
    for (int i = 0; i < framesPerRefill / 2; ++i)
        batch += twoFrames;
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            if (!deliver(panel, batch)) {
                state.SkipWithError("the frames did not arrive");
                break;
            }
            left = framesPerRefill;
            state.ResumeTiming();
        }
        panel.form->Timer1Timer(panel.form->Timer1);
        --left;
    }
    state.SetItemsProcessed(state.iterations());
}

// '1' then '5': relay 1 on, relay 1 off; every tick rewrites R1lbl.
void BM_TickRelayFrameWaiting(benchmark::State &state)
{
    runFrames(state, QByteArray("1x5x"));
}
BENCHMARK(BM_TickRelayFrameWaiting);

void BM_TickTemperatureFrameWaiting(benchmark::State &state)
{
    runFrames(state, QByteArray("+\x19+\x1a"));
}
BENCHMARK(BM_TickTemperatureFrameWaiting);

// The same with the record running beside it: each tick queues a line for
// the record's own thread.
void BM_TickTemperatureFrameWaitingRecorded(benchmark::State &state)
{
    runFrames(state, QByteArray("+\x19+\x1a"), true);
}
BENCHMARK(BM_TickTemperatureFrameWaitingRecorded);

int callgrindFrames(long ticks, bool recorded)
{
    Panel panel = makePanel(true);
    QTemporaryDir recordDir;
    if (recorded)
        panel.form->recorder().start(recordDir.filePath(u"bench.csv"_s));
    QByteArray batch;
    for (int i = 0; i < framesPerRefill / 2; ++i)
        batch += QByteArray("1x5x");
    long done = 0;
    while (done < ticks) {
        if (!deliver(panel, batch))
            return 1;
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < framesPerRefill && done < ticks; ++i, ++done)
            panel.form->Timer1Timer(panel.form->Timer1);
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    // The last lines, written as the record closes, are its cost too.
    CALLGRIND_START_INSTRUMENTATION;
    panel.form->recorder().stop();
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("ticks=%ld\n", done);
    return 0;
}

int callgrindTicks(long ticks, bool realTimer)
{
    Panel panel = makePanel(true);
    auto *app = static_cast<BenchApplication *>(QCoreApplication::instance());
    if (!realTimer) {
        panel.form->Timer1Timer(panel.form->Timer1);
        CALLGRIND_START_INSTRUMENTATION;
        for (long i = 0; i < ticks; ++i)
            panel.form->Timer1Timer(panel.form->Timer1);
        CALLGRIND_STOP_INSTRUMENTATION;
    } else {
        panel.form->Timer1->setEnabled(true);
        app->watch(panel.form.get());
        // An idle Timer1 sleeps; this counts what a tick that finds nothing
        // costs, so it is kept ticking.
        app->setFreeRunning(true);
        // The first tick moves the timer from 1000 ms to 10 ms.
        while (app->ticks() < 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        app->watch(panel.form.get());
        CALLGRIND_START_INSTRUMENTATION;
        while (app->ticks() < ticks)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        CALLGRIND_STOP_INSTRUMENTATION;
        ticks = app->ticks();
    }
    std::printf("ticks=%ld\n", ticks);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    long ticks = 0;
    long frames = 0;
    bool realTimer = false;
    bool recorded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--callgrind-ticks=", 0) == 0)
            ticks = std::strtol(arg.c_str() + std::strlen("--callgrind-ticks="), nullptr, 10);
        else if (arg.rfind("--callgrind-frames=", 0) == 0)
            frames = std::strtol(arg.c_str() + std::strlen("--callgrind-frames="), nullptr, 10);
        else if (arg == "--callgrind-loop")
            realTimer = true;
        else if (arg == "--trace-on")
            traceOn();
        else if (arg == "--record-on")
            recorded = true;
    }
    if (frames > 0)
        return callgrindFrames(frames, recorded);
    if (ticks > 0)
        return callgrindTicks(ticks, realTimer);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
