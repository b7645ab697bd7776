// The unattended installation against unpacking the same files with tar (the same gzip level) and
// flushing them with sync -f, both in one run, in turns, best of three each: the installer should take at most
// 3 times as long.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the installer and then tar through the shell and reports the smallest wall time of each
// side with their ratio. The order within a turn is fixed: the installer fills VELM, that folder
// is packed, and the archive is unpacked into the tar folder, so tar unpacks what was just
// installed. Only the first and last of these commands count towards the result. A command that
// ends with a nonzero status gives -1 instead of a time, and one such failure on either timed side
// makes the verdict MISSED.
double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr int kTurns = 3;

void BM_SetupAgainstTar(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("velm_setup_bench_" + std::to_string(getpid()));
    for (auto _ : state) {
        // The benchmark's own clock stands still for all the turns, so the figures to read are the
        // counters, not the reported time.
        state.PauseTiming();
        double setup = 1e300;
        double tar = 1e300;
        bool failed = false;
        for (int turn = 0; turn < kTurns; ++turn) {
            // Each turn starts from empty folders, so neither side meets files of the turn before.
            fs::remove_all(root);
            for (const char* folder : {"home", "config", "share", "tar"}) {
                fs::create_directories(root / folder);
            }
            const std::string env = "HOME='" + (root / "home").string() + "' XDG_CONFIG_HOME='" +
                                    (root / "config").string() + "' XDG_DATA_HOME='" + (root / "share").string() +
                                    "' XDG_DATA_DIRS='" + (root / "share").string() +
                                    "' VELM_UNATTENDED=1 VELM_SETUP_FOLDER='" + (root / "VELM").string() + "' ";
            const double ours = Seconds(env + "'" VELM_SETUP_PROGRAM "' 2>/dev/null");
            // The same files, packed at the installer's gzip level.
            Seconds("tar -C '" + (root / "VELM").string() + "' -cf - . | gzip -6 > '" +
                    (root / "same.tar.gz").string() + "'");
            const double bare = Seconds("tar -xzf '" + (root / "same.tar.gz").string() + "' -C '" +
                                        (root / "tar").string() + "' && sync -f '" + (root / "tar").string() + "'");
            // The -1 of a failed command would win every min below, so the flag is kept over all
            // turns and the ratio becomes 0 instead of a quotient of false times.
            failed = failed || ours < 0 || bare < 0;
            setup = std::min(setup, ours);
            tar = std::min(tar, bare);
        }
        const double ratio = failed ? 0 : setup / tar;
        state.counters["setup_s"] = setup;
        state.counters["tar_s"] = tar;
        state.counters["ratio"] = ratio;
        std::printf("unattended Setup %.3f s, tar -xzf + sync -f %.3f s, best of %d in turns, ratio %.2f (target at "
                    "most 3): %s\n",
                    setup, tar, kTurns, ratio, !failed && ratio <= 3 ? "met" : "MISSED");
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

BENCHMARK(BM_SetupAgainstTar)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
