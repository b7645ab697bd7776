// 10,000 dated log lines through WriteLogFile against the bare system calls each line needs at least
// (open for appending, one write, fdatasync, close), in the same folder and run, in turns of 1,000 lines a side so
// that a busy moment of the disk meets both; prints the ratio of the totals (target: at most 1.5 times as long). Every
// line must be in its file: a side that lost one misses.
#include "bench/BenchTiming.h"
#include "common/log/LogFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kLines = 10'000;
constexpr int kTurns = 10;
constexpr double kTarget = 1.5;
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

void OurLines(int lines) {
    LogFileSeam seam(Folder() + "/ours", [] { return Noon(); });
    for (int i = 0; i < lines; ++i) {
        WriteLogFile(kText, false, "3");
    }
}

std::string OurPath() {
    LogFileSeam seam(Folder() + "/ours", [] { return Noon(); });
    return LogFilePath(Noon());
}

std::string BarePath() {
    return Folder() + "/bare/log.txt";
}

void BareLines(int lines) {
    std::filesystem::create_directories(Folder() + "/bare");
    const std::string path = BarePath();
    const std::string line = "07-13 12:00:00  3  " + kText + "\n";
    for (int i = 0; i < lines; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (::write(fd, line.data(), line.size()) > 0) {
            ::fdatasync(fd);
        }
        ::close(fd);
    }
}

// The lines of a file, 0 when there is none.
int LinesIn(const std::string& path) {
    std::ifstream in(path);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        ++count;
    }
    return count;
}

void BM_WriteLogFile(benchmark::State& state) {
    for (auto _ : state) {
        OurLines(kLines);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_BareAppend(benchmark::State& state) {
    for (auto _ : state) {
        BareLines(kLines);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_WriteLogFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(Folder());
    constexpr int kLinesATurn = kLines / kTurns;
    const auto [ours, bare] =
        bench::TotalsInTurns([] { return bench::Milliseconds([] { OurLines(kLinesATurn); }); },
                             [] { return bench::Milliseconds([] { BareLines(kLinesATurn); }); }, kTurns);
    const int ourLines = LinesIn(OurPath());
    const int bareLines = LinesIn(BarePath());
    const bool whole = ourLines == kLines && bareLines == kLines;
    std::printf(
        "%d log lines in %d turns: WriteLogFile %.1f ms, bare open/write/fdatasync/close %.1f ms, ratio %.2fx "
        "(target at most %.1fx): %s%s\n",
        kLines, kTurns, ours, bare, ours / bare, kTarget, whole && ours / bare <= kTarget ? "met" : "MISSED",
        whole ? ""
              : (" (lines in the files: ours " + std::to_string(ourLines) + ", bare " + std::to_string(bareLines) + ")")
                    .c_str());
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
