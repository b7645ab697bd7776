// CRC-32 of 100 MB. The file form a stored document's check text is made with (GetFileCrc32String) against a
// bare loop of read() into a 1 MiB buffer and zlib's crc32 over the same file, timed in turns (target: at most
// 1.25 times as long in CPU time, and the same value): the reading is ours and can be slower. The CRC of bytes in
// memory is zlib's own function, so its line is a check of the same value, with no target. The file is written under
// VELM_BENCH_DIR, else /dev/shm, so that the disk does not set the pace.
#include "bench/BenchTiming.h"
#include "common/checksum/CCrc32.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 100u << 20;
constexpr double kTargetRatio = 1.25;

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

const std::string& File() {
    static const std::string path = [] {
        const char* folder = std::getenv("VELM_BENCH_DIR");
        const std::filesystem::path base =
            folder != nullptr ? folder : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
        const std::string p = (base / ("velm-bench-crc-" + std::to_string(::getpid()))).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(Data().data()), static_cast<std::streamsize>(kSize));
        return p;
    }();
    return path;
}

// read() into one buffer and zlib's crc32 over each piece: the least a file's CRC can cost.
unsigned long BareFileCrc(const std::string& path) {
    static std::vector<unsigned char> piece(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned long crc = crc32(0L, Z_NULL, 0);
    for (ssize_t got = 0; fd >= 0 && (got = ::read(fd, piece.data(), piece.size())) > 0;) {
        crc = crc32(crc, piece.data(), static_cast<uInt>(got));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return crc;
}

void BM_FileCrc32(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetFileCrc32String(File()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_BareReadAndZlibCrc32(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareFileCrc(File()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAndZlibCrc32)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Judged on the CPU time of this thread, which does all of both sides' work (a file in memory is read by the
    // kernel on the reader's time): on a shared machine the wall clock also counts the waits for a core, which fall
    // on whichever side met them. The best of nine runs in turns; the wall clock is printed beside.
    std::string ours;
    unsigned long theirs = 0;
    bench::WallAndCpu oursMs{1e300, 1e300};
    bench::WallAndCpu bareMs{1e300, 1e300};
    for (int i = 0; i < 9; ++i) {
        const bench::WallAndCpu first = bench::WallAndCpuMilliseconds([&] { ours = GetFileCrc32String(File()); });
        const bench::WallAndCpu second = bench::WallAndCpuMilliseconds([&] { theirs = BareFileCrc(File()); });
        oursMs = {std::min(oursMs.wall, first.wall), std::min(oursMs.cpu, first.cpu)};
        bareMs = {std::min(bareMs.wall, second.wall), std::min(bareMs.cpu, second.cpu)};
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "%lX", theirs);
    const double ratio = oursMs.cpu / bareMs.cpu;
    std::printf("CRC-32 of a 100 MB file: GetFileCrc32String %.1f ms of CPU, bare read() + zlib %.1f ms, ratio %.2f "
                "(target at most %.2f, same value): %s (wall clock %.1f ms against %.1f ms, ratio %.2f)\n",
                oursMs.cpu, bareMs.cpu, ratio, kTargetRatio,
                ratio <= kTargetRatio && ours == expected ? "met" : "MISSED", oursMs.wall, bareMs.wall,
                oursMs.wall / bareMs.wall);

    CCrc32 crc;
    const std::uint32_t inMemory = crc.Compute(Data().data(), Data().size());
    const unsigned long zlib = crc32(0L, Data().data(), static_cast<uInt>(Data().size()));
    std::printf("check: CRC-32 of 100 MB in memory is zlib's own function: same value %s\n",
                inMemory == zlib ? "yes" : "NO");
    std::filesystem::remove(File());
    benchmark::Shutdown();
    return 0;
}
