#pragma once

// Timing shared by the benchmarks that print their own ratio lines.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <utility>

namespace bench {

// The wall-clock time of one run of the work, in milliseconds.
template <class F>
double Milliseconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of every thread of the process so far, those that have ended included, and of the calling thread,
// in milliseconds.
inline double ProcessCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
inline double ThreadCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The wall-clock time and the calling thread's CPU time of one run of the work, in milliseconds. On a shared
// machine the CPU time moves least with other work: the wall clock also counts the waits for a core.
struct WallAndCpu {
    double wall = 0;
    double cpu = 0;
};
template <class F>
WallAndCpu WallAndCpuMilliseconds(F&& work) {
    const double cpuStart = ThreadCpuNow();
    const double wall = Milliseconds(std::forward<F>(work));
    return {wall, ThreadCpuNow() - cpuStart};
}

// One run of work that hands itself to threads of its own (a worker beside the window thread): its wall-clock
// time, the CPU time of every thread of the process meanwhile, and the calling thread's share of it. On a shared
// machine the CPU time counts the work's own, wherever it ran, and not the waits for a core.
struct WallAndProcessCpu {
    double wall = 0;
    double cpu = 0;
    double callingThreadCpu = 0;
};
template <class F>
WallAndProcessCpu WallAndProcessCpuMilliseconds(F&& work) {
    const double processStart = ProcessCpuNow();
    const double threadStart = ThreadCpuNow();
    const double wall = Milliseconds(std::forward<F>(work));
    return {wall, ProcessCpuNow() - processStart, ThreadCpuNow() - threadStart};
}

// The fastest of `rounds` runs (at least one): the figure least disturbed by other work on the machine.
inline double Best(const std::function<double()>& run, int rounds) {
    double best = run();
    for (int i = 1; i < rounds; ++i) {
        best = std::min(best, run());
    }
    return best;
}

// The fastest of `rounds` runs of each of two works, run in turns (first, second, first, ...), so that on a
// shared machine both meet the same load; the pair of best times.
inline std::pair<double, double> BestInTurns(const std::function<double()>& first,
                                             const std::function<double()>& second, int rounds) {
    std::pair<double, double> best{first(), second()};
    for (int i = 1; i < rounds; ++i) {
        best.first = std::min(best.first, first());
        best.second = std::min(best.second, second());
    }
    return best;
}

// The same in both orders: the second goes first every other turn, so that neither side always meets what the
// other left behind (a file grown, a cache filled, a disk still writing). At least two turns, so that each order
// runs.
inline std::pair<double, double> BestInTurnsBothOrders(const std::function<double()>& first,
                                                       const std::function<double()>& second, int rounds) {
    std::pair<double, double> best{1e300, 1e300};
    for (int i = 0; i < std::max(rounds, 2); ++i) {
        if (i % 2 == 0) {
            best.first = std::min(best.first, first());
            best.second = std::min(best.second, second());
        } else {
            best.second = std::min(best.second, second());
            best.first = std::min(best.first, first());
        }
    }
    return best;
}

// The total times of `turns` runs of each of two short works, one of each in turn: on a shared machine a work
// that takes milliseconds meets the same load as the other side's run beside it, which two long runs, each a
// second of its own, do not.
inline std::pair<double, double> TotalsInTurns(const std::function<double()>& first,
                                               const std::function<double()>& second, int turns) {
    std::pair<double, double> total{0, 0};
    for (int i = 0; i < turns; ++i) {
        total.first += first();
        total.second += second();
    }
    return total;
}

} // namespace bench
