// 10,000 dated log lines through WriteLogFile against the bare system calls each line needs at least
// (open for appending, one write, fdatasync, close), in the same folder and run; prints the ratio.
#include "common/log/LogFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kLines = 10'000;
const std::string kText = "Connect failed:连接失败!错误原因:找不到文件 '/opt/VELM/ImgCache.xqc'。";

const std::string& Folder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("velm_bench_log_" + std::to_string(::getpid()))).string();
    return folder;
}

std::tm Noon() {
    std::tm when{};
    when.tm_year = 124;
    when.tm_mon = 6;
    when.tm_mday = 13;
    when.tm_hour = 12;
    return when;
}

void OurLines() {
    LogFileSeam seam(Folder() + "/ours", [] { return Noon(); });
    for (int i = 0; i < kLines; ++i) {
        WriteLogFile(kText, false, "3");
    }
}

void BareLines() {
    std::filesystem::create_directories(Folder() + "/bare");
    const std::string path = Folder() + "/bare/log.txt";
    const std::string line = "07-13 12:00:00  3  " + kText + "\n";
    for (int i = 0; i < kLines; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (::write(fd, line.data(), line.size()) > 0) {
            ::fdatasync(fd);
        }
        ::close(fd);
    }
}

void BM_WriteLogFile(benchmark::State& state) {
    for (auto _ : state) {
        OurLines();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_BareAppend(benchmark::State& state) {
    for (auto _ : state) {
        BareLines();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_WriteLogFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

double Seconds(void (*run)()) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double ours = 0;
    double bare = 0;
    for (int i = 0; i < 3; ++i) { // interleaved, so that a busy moment of the disk hits both
        ours += Seconds(OurLines);
        bare += Seconds(BareLines);
    }
    std::printf("10,000 log lines: WriteLogFile %.1f ms, bare open/write/fdatasync/close %.1f ms, ratio %.2fx\n",
                ours / 3 * 1e3, bare / 3 * 1e3, ours / bare);
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
