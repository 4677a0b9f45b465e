// The floor under any 10 ms poll on this machine: a process that does
// nothing but wake every 10 ms (poll with a timeout on one descriptor, as an
// event loop does) and sleep again. Prints the CPU time it used per second
// and per wakeup. No Qt: this is what the kernel and the machine charge.
//
//   bench_wakeup [--seconds S] [--interval-ms MS]
#include "benchargs.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const long seconds = argument(argc, argv, "--seconds", 10);
    const int intervalMs = int(argument(argc, argv, "--interval-ms", 10));
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    const double cpuStart = cpuSeconds();
    long wakeups = 0;
    while (std::chrono::steady_clock::now() < end) {
        pollfd readable { pipeFds[0], POLLIN, 0 };
        ::poll(&readable, 1, intervalMs);
        ++wakeups;
    }
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("wakeups=%ld cpu_s=%.4f core_pct=%.3f us_per_wakeup=%.1f\n", wakeups, cpu,
        100.0 * cpu / double(seconds), 1e6 * cpu / double(wakeups));
    return 0;
}
