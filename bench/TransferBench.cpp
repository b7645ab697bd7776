// Transfers over loopback, each against its anchor in the same run: 64 MiB by FTP with CFtpClient
// against libcurl's FTP (target: at most 1.2 times as long), and CFtpClient::DownLoadFile against a bare libcurl
// transfer into a file (target: at most 1.1 times). Prints the ratios, each pair timed in turns; a transfer that
// fails on either side misses its target.
#include "LoopbackTransferServers.h"
#include "bench/BenchTiming.h"
#include "common/net/CFtpClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

constexpr std::size_t kSize = 64u << 20;

const std::string& Payload() {
    static const std::string payload = [] {
        std::string p(kSize, '\0');
        std::uint32_t x = 2463534242u;
        for (char& c : p) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x);
        }
        return p;
    }();
    return payload;
}

std::string Target(const char* name) {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("velm_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder + "/" + name;
}

bench::Server& FtpServer() {
    static bench::Server server([](int fd) { bench::FtpSession(fd, Payload()); });
    return server;
}

bench::Server& HttpServer() {
    static bench::Server server([](int fd) { bench::HttpSession(fd, Payload()); });
    return server;
}

bool OurFtp() {
    CFtpClient client;
    const bool ok = client.Connect("127.0.0.1", FtpServer().Port()) && client.Login("velm", "secret") &&
                    client.Download("payload.bin", Target("ftp-ours.bin"), true);
    client.Disconnect();
    return ok;
}

size_t WriteToFile(char* data, size_t, size_t size, void* file) {
    return std::fwrite(data, 1, size, static_cast<FILE*>(file));
}

bool CurlToFile(const std::string& address, const std::string& target) {
    FILE* file = std::fopen(target.c_str(), "wb");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(easy, CURLOPT_USERPWD, "velm:secret");
    const CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::fclose(file);
    return result == CURLE_OK;
}

bool CurlFtp() {
    return CurlToFile("ftp://127.0.0.1:" + std::to_string(FtpServer().Port()) + "/payload.bin", Target("ftp-curl.bin"));
}

std::string HttpAddress() {
    return "http://127.0.0.1:" + std::to_string(HttpServer().Port()) + "/picture.jpg";
}

bool OurHttp() {
    CFtpClient client;
    return !client.DownLoadFile(HttpAddress(), Target("http-ours.jpg"), true).empty();
}

bool CurlHttp() {
    return CurlToFile(HttpAddress(), Target("http-curl.jpg"));
}

template <bool (*Fetch)()>
void BM_Fetch(benchmark::State& state) {
    for (auto _ : state) {
        if (!Fetch()) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK_TEMPLATE(BM_Fetch, OurFtp)->Name("FtpDownload/CFtpClient")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Fetch, CurlFtp)->Name("FtpDownload/libcurl")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Fetch, OurHttp)->Name("HttpDownload/DownLoadFile")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Fetch, CurlHttp)->Name("HttpDownload/libcurl")->Unit(benchmark::kMillisecond);

constexpr double kFtpTarget = 1.2;
constexpr double kHttpTarget = 1.1;

// The best of five runs of each of two fetches in turns, in milliseconds: what the machine can do when nothing else
// interferes, with both sides meeting the same load. Failed is set when a fetch of either side failed.
std::pair<double, double> BestMsInTurns(bool (*ours)(), bool (*anchor)(), bool& failed) {
    const auto timed = [&failed](bool (*fetch)()) {
        return [fetch, &failed] {
            bool fetched = false;
            const double ms = bench::Milliseconds([&] { fetched = fetch(); });
            failed = failed || !fetched;
            return ms;
        };
    };
    return bench::BestInTurns(timed(ours), timed(anchor), 5);
}

void PrintRatio(const char* what, const char* ourName, bool (*ours)(), bool (*anchor)(), double target) {
    bool failed = false;
    const auto [oursMs, anchorMs] = BestMsInTurns(ours, anchor, failed);
    const double ratio = oursMs / anchorMs;
    std::printf("%s: %s %.1f ms, libcurl %.1f ms, ratio %.2fx (target at most %.1fx): %s\n", what, ourName, oursMs,
                anchorMs, ratio, target,
                !failed && ratio <= target ? "met"
                : failed                   ? "MISSED (a transfer failed)"
                                           : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("FTP 64 MiB", "CFtpClient", OurFtp, CurlFtp, kFtpTarget);
    PrintRatio("HTTP 64 MiB", "DownLoadFile", OurHttp, CurlHttp, kHttpTarget);
    std::filesystem::remove_all(std::filesystem::path(Target("x")).parent_path());
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
