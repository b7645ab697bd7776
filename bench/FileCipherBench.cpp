// The whole-file cipher, the encryption library's RC4 file cipher and the RC4 stream on 100 MB, each against
// OpenSSL's RC4 doing the same work in the same run, in turns; prints the throughput ratios (target: at least 0.5
// each). The stream is compared in memory. The file ciphers are compared with OpenSSL streaming through the
// same file into a replacement beside it, made durable and renamed over it as the ciphers do: the library
// cipher on the 100 MB file, the whole-file cipher on a file below 1,000,000 bytes (it enciphers such a file
// throughout, and only the head of a larger one), passed over until 100 MB have gone through.
// Files are written under VELM_BENCH_DIR, else /dev/shm, so that the disk does not set the pace.
#include "bench/BenchTiming.h"
#include "bench/OpenSslLegacy.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/crypto/CRc4.h"
#include "crypt/CFileCipher.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t kSize = 100u << 20;
constexpr std::size_t kSmall = 999'999;
constexpr double kTargetThroughput = 0.5;
constexpr unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::vector<unsigned char> Data() {
    std::vector<unsigned char> d(kSize);
    std::uint32_t x = 2463534242u;
    for (auto& b : d) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return d;
}

std::string BenchFile() {
    const char* folder = std::getenv("VELM_BENCH_DIR");
    std::filesystem::path base =
        folder != nullptr ? folder : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
    const std::string path = (base / ("velm-bench-" + std::to_string(::getpid()) + ".db")).string();
    static bool written = false;
    if (!written) {
        const auto data = Data();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kSize);
        written = true;
    }
    return path;
}

double OursRc4() {
    static auto data = Data();
    const auto start = std::chrono::steady_clock::now();
    CRc4 rc4;
    rc4.SetKey(kKey, sizeof kKey);
    rc4.Process(data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OpenSslRc4() {
    static auto data = Data();
    const auto start = std::chrono::steady_clock::now();
    if (!OpenSslCipher(EVP_rc4(), kKey, sizeof kKey, data.data(), static_cast<int>(data.size()))) {
        std::fprintf(stderr, "OpenSSL RC4 failed\n");
    }
    benchmark::DoNotOptimize(data.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// OpenSSL's RC4 through the file: read in pieces, enciphered, written to a file beside it, which is flushed
// to the disk and renamed over it.
bool OpenSslThroughFile(const std::string& path) {
    const std::string temporary = path + ".openssl";
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = in >= 0 && out >= 0 && ctx != nullptr && EVP_EncryptInit_ex(ctx, EVP_rc4(), nullptr, kKey, nullptr) == 1;
    static std::vector<unsigned char> piece(1 << 20);
    while (ok) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        int length = 0;
        ok = EVP_EncryptUpdate(ctx, piece.data(), &length, piece.data(), static_cast<int>(got)) == 1 &&
             ::write(out, piece.data(), static_cast<std::size_t>(length)) == length;
    }
    EVP_CIPHER_CTX_free(ctx);
    ok = ok && ::fsync(out) == 0;
    if (in >= 0) {
        ::close(in);
    }
    if (out >= 0) {
        ::close(out);
    }
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    const int folder = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return ok;
}

std::string SmallFile() {
    const std::string path = BenchFile() + ".small";
    static bool written = false;
    if (!written) {
        const auto data = Data();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kSmall);
        written = true;
    }
    return path;
}

// The two passes the library cipher makes over the 100 MB file, as OpenSSL makes them.
double OpenSslThroughLargeFile() {
    const std::string path = BenchFile();
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 2; ++pass) {
        if (!OpenSslThroughFile(path)) {
            std::fprintf(stderr, "OpenSSL through the file failed\n");
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
}

// The passes the whole-file cipher makes over the small file, as OpenSSL makes them.
double OpenSslThroughSmallFile() {
    const std::string path = SmallFile();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < kSize; done += kSmall) {
        if (!OpenSslThroughFile(path)) {
            std::fprintf(stderr, "OpenSSL through the file failed\n");
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One encryption and one decryption of the 100 MB file: each pass reads and writes it whole.
double WholeFileCipherRoundTrip() {
    const std::string path = BenchFile();
    const auto start = std::chrono::steady_clock::now();
    const std::string encrypted = Encrypt_FileEncrypt(path, "pemvobla");
    const std::string decrypted = Encrypt_FileDecrypt(path, "pemvobla");
    if (!encrypted.empty() || !decrypted.empty()) {
        std::fprintf(stderr, "whole-file cipher failed: %s%s\n", encrypted.c_str(), decrypted.c_str());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
}

// Files below 1,000,000 bytes are scrambled throughout: 105 passes over a 999,999-byte file.
double WholeFileCipherScrambled() {
    const std::string path = SmallFile();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < kSize; done += 2 * kSmall) {
        if (!Encrypt_FileEncrypt(path, "pemvobla").empty() || !Encrypt_FileDecrypt(path, "pemvobla").empty()) {
            std::fprintf(stderr, "whole-file cipher failed\n");
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double LibraryFileCipherRoundTrip() {
    const std::string path = BenchFile();
    const auto start = std::chrono::steady_clock::now();
    for (bool encrypt : {true, false}) {
        CFileCipher cipher;
        cipher.Init();
        encrypt ? cipher.EncryptFile(path, "secret") : cipher.DecryptFile(path, "secret");
        cipher.Close();
        if (!cipher.Succeeded()) {
            std::fprintf(stderr, "file cipher failed: %s\n", cipher.GetError().c_str());
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
}

// One encryption and one decryption of the small file, and OpenSSL's two passes through it, in seconds.
constexpr int kSmallTurns = static_cast<int>(kSize / (2 * kSmall)) + 1;
double WholeFileCipherPass() {
    const std::string path = SmallFile();
    const auto start = std::chrono::steady_clock::now();
    if (!Encrypt_FileEncrypt(path, "pemvobla").empty() || !Encrypt_FileDecrypt(path, "pemvobla").empty()) {
        std::fprintf(stderr, "whole-file cipher failed\n");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
double OpenSslPassesThroughSmallFile() {
    const std::string path = SmallFile();
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 2; ++pass) {
        if (!OpenSslThroughFile(path)) {
            std::fprintf(stderr, "OpenSSL through the file failed\n");
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <double (*Run)()>
void Measure(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(Run());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(Measure<OursRc4>)->Name("CRc4/100MB")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OpenSslRc4>)->Name("OpenSSL_RC4/100MB")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<WholeFileCipherRoundTrip>)
    ->Name("WholeFileCipher/100MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<WholeFileCipherScrambled>)
    ->Name("WholeFileCipherScrambled/100MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OpenSslThroughSmallFile>)
    ->Name("OpenSSL_RC4_ThroughSmallFile/100MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OpenSslThroughLargeFile>)
    ->Name("OpenSSL_RC4_ThroughFile/100MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<LibraryFileCipherRoundTrip>)
    ->Name("LibraryFileCipher/100MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Best(double (*run)()) {
    double best = run();
    for (int i = 0; i < 2; ++i) {
        best = std::min(best, run());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    LoadOpenSslLegacyProvider();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto [rc4, openssl] = bench::BestInTurns(OursRc4, OpenSslRc4, 3);
    // Each pass over the small file takes milliseconds: the two sides take turns pass by pass.
    const auto smallInTurns = [] {
        return bench::TotalsInTurns(WholeFileCipherPass, OpenSslPassesThroughSmallFile, kSmallTurns);
    };
    auto [scrambled, opensslSmall] = smallInTurns();
    for (int i = 1; i < 3; ++i) {
        const auto [ours, theirs] = smallInTurns();
        scrambled = std::min(scrambled, ours);
        opensslSmall = std::min(opensslSmall, theirs);
    }
    const auto [library, opensslLarge] = bench::BestInTurns(LibraryFileCipherRoundTrip, OpenSslThroughLargeFile, 3);
    const double whole = Best(WholeFileCipherRoundTrip);
    auto verdict = [](double ratio) { return ratio >= kTargetThroughput ? "met" : "MISSED"; };
    std::printf("100 MB, best of 3 in turns (the small file pass by pass), throughput ratio to OpenSSL RC4 doing the "
                "same work (target at least %.1f):\n",
                kTargetThroughput);
    std::printf("  CRc4 stream in memory  %.1f ms, OpenSSL %.1f ms, ratio %.2f: %s\n", rc4 * 1e3, openssl * 1e3,
                openssl / rc4, verdict(openssl / rc4));
    std::printf("  whole-file cipher, a file of %zu bytes  %.1f ms, OpenSSL through the same file %.1f ms, ratio "
                "%.2f: %s\n",
                kSmall, scrambled * 1e3, opensslSmall * 1e3, opensslSmall / scrambled,
                verdict(opensslSmall / scrambled));
    std::printf("  library file cipher    %.1f ms, OpenSSL through the same file %.1f ms, ratio %.2f: %s\n",
                library * 1e3, opensslLarge * 1e3, opensslLarge / library, verdict(opensslLarge / library));
    std::printf("  (whole-file cipher on the 100 MB file, which it enciphers only at the head: %.1f ms)\n",
                whole * 1e3);
    std::filesystem::remove(BenchFile());
    std::filesystem::remove(BenchFile() + ".small");
    benchmark::Shutdown();
    return 0;
}
