// CRC-32 of 100 MB: our table-driven CCrc32 against zlib's crc32 in the same run; prints the ratio.
#include "common/checksum/CCrc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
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

template <typename F>
double SecondsOf(F f) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        f();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CCrc32 crc;
    std::uint32_t ours = 0;
    unsigned long theirs = 0;
    double oursSec = SecondsOf([&] { ours = crc.Compute(Data().data(), Data().size()); });
    double zlibSec = SecondsOf([&] { theirs = crc32(0L, Data().data(), static_cast<uInt>(Data().size())); });
    std::printf("CRC-32 of 100 MB: CCrc32 %.1f ms, zlib %.1f ms, ratio %.2fx (same value: %s)\n", oursSec * 1e3,
                zlibSec * 1e3, oursSec / zlibSec, ours == theirs ? "yes" : "NO");
    benchmark::Shutdown();
    return 0;
}
