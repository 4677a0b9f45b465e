// Time and heap allocations of one paint of an LED: the off-screen image,
// the drawing and the copy to the surface. Runs on the offscreen platform
// with two screens, of display scale 1 and 2.
#include "controls/LED/led.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace Qt::StringLiterals;

namespace {
std::atomic<long> allocations { 0 };
}

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Opens the paint operation to the benchmark.
class BenchLED : public TLED {
public:
    using TLED::Paint;
};

void runPaint(benchmark::State &state, BenchLED &led)
{
    led.Canvas();
    led.Paint();
    const long before = allocations.load();
    for (auto _ : state)
        led.Paint();
    state.counters["allocs/paint"]
        = benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}

void BM_PaintDefault15(benchmark::State &state)
{
    BenchLED led;
    led.setLEDOn(true);
    runPaint(state, led);
}
BENCHMARK(BM_PaintDefault15);

void BM_PaintOpaque40BothBevels(benchmark::State &state)
{
    BenchLED led;
    led.resize(40, 40);
    led.setLEDOn(true);
    led.setTransparent(false);
    led.setBevelOuter(bvRaised);
    led.setBevelInner(bvLowered);
    led.setBevelWidth(2);
    runPaint(state, led);
}
BENCHMARK(BM_PaintOpaque40BothBevels);

// The panel's 15 x 15 LED on a screen of scale 2 paints a lamp of 30 x 30
// device pixels.
void BM_PaintAtScale2Default15(benchmark::State &state)
{
    QWidget window;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 2.0)
            window.setScreen(screen);
    }
    auto *led = new BenchLED;
    led->setParent(&window);
    led->setLEDOn(true);
    if (led->deviceSize() != QSize(30, 30)) {
        state.SkipWithError("no screen of scale 2");
        return;
    }
    runPaint(state, *led);
}
BENCHMARK(BM_PaintAtScale2Default15);

bool useScreensOfScale1And2(QTemporaryDir &dir)
{
    QFile file(dir.filePath(u"screens.json"_s));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [
        {"name": "dpi96", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96},
        {"name": "dpi192", "x": 1000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 192}
    ]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir screens;
    if (!useScreensOfScale1And2(screens))
        return 1;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
