#pragma once

// Timing shared by the benchmarks that print their own ratio lines.

#include <algorithm>
#include <chrono>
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

} // namespace bench
