// Time and heap allocations of one paint of an LED: the off-screen image,
// the drawing and the copy to the surface. Run with QT_QPA_PLATFORM=offscreen.
#include "controls/LED/led.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Opens the paint operation to the benchmark.
class BenchLED : public TLED
{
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
    state.counters["allocs/paint"] = benchmark::Counter(
            double(allocations.load() - before) / double(state.iterations()));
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
