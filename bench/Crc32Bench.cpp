// CRC-32 of 100 MB: CCrc32 against zlib's crc32 over the same bytes in the same run (target: at most 1.25
// times as long, and the same value).
#include "bench/BenchTiming.h"
#include "common/checksum/CCrc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kSize = 100u << 20;

const std::vector<unsigned char>& Data() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(kSize);
        std::uint32_t x = 2463534242u;
        for (auto& b : d) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        return d;
    }();
    return data;
}

void BM_CCrc32(benchmark::State& state) {
    CCrc32 crc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc.Compute(Data().data(), Data().size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_ZlibCrc32(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, Data().data(), static_cast<uInt>(Data().size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_CCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

constexpr double kTargetRatio = 1.25;

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CCrc32 crc;
    std::uint32_t ours = 0;
    unsigned long theirs = 0;
    const auto [oursMs, zlibMs] = bench::BestInTurns(
        [&] { return bench::Milliseconds([&] { ours = crc.Compute(Data().data(), Data().size()); }); },
        [&] {
            return bench::Milliseconds([&] { theirs = crc32(0L, Data().data(), static_cast<uInt>(Data().size())); });
        },
        7);
    const double ratio = oursMs / zlibMs;
    std::printf("CRC-32 of 100 MB: CCrc32 %.1f ms, zlib %.1f ms, ratio %.2f (target at most %.2f, same value): %s\n",
                oursMs, zlibMs, ratio, kTargetRatio, ratio <= kTargetRatio && ours == theirs ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
