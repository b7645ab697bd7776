// The Blowfish text cipher against OpenSSL's BF-ECB doing the same work (key schedule, ECB over the
// zero-padded block, Base64), and bulk ECB on 16 MB; prints the throughput ratios (target: at least 0.5).
#include "bench/BenchTiming.h"
#include "bench/OpenSslLegacy.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/CBlowfishCipher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times the project's Blowfish code and OpenSSL's at two jobs: many short texts, where setup
// weighs most, and one large buffer, where the block rounds do. Each job is a plain function
// returning its elapsed seconds, so the same four functions feed both the registered benchmarks
// and the turn-by-turn comparison in main. Before anything is timed, main proves that our
// decryption can open what OpenSSL's side produced.
constexpr char kText[] = "DbConnector";
constexpr char kKey[] = "bench-key";
constexpr std::size_t kBulk = 16u << 20;
// The count is also spelled out in the registered benchmark names, as is the bulk size, so a
// change here needs one there.
constexpr int kTexts = 20000;

std::string OpenSslText(const std::string& text) {
    // There is always at least one zero byte of padding: the 11 bytes of kText fill 16, and a text
    // of exactly 8 would also take 16.
    std::vector<unsigned char> block((text.size() / 8 + 1) * 8, 0);
    std::memcpy(block.data(), text.data(), text.size());
    // The length leaves out the literal's terminating zero, which is not part of the key.
    OpenSslCipher(EVP_bf_ecb(), reinterpret_cast<const unsigned char*>(kKey), sizeof kKey - 1, block.data(),
                  static_cast<int>(block.size()));
    // EVP_EncodeBlock also writes a terminating zero, hence the extra byte: 16 bytes of cipher
    // text need 4 * 6 + 1 = 25, and the resize to the returned 24 drops it.
    std::string out(4 * ((block.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), block.data(), static_cast<int>(block.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

double OursTexts() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTexts; ++i) {
        benchmark::DoNotOptimize(BlowfishEncryptText(kText, kKey));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OpenSslTexts() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTexts; ++i) {
        benchmark::DoNotOptimize(OpenSslText(kText));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One buffer serves both sides and is encrypted in place without a reset, so each run works on the
// last one's output. Its size must stay a multiple of the 8-byte block and fit an int.
std::vector<unsigned char>& Bulk() {
    static std::vector<unsigned char> bulk(kBulk, 0x5A);
    return bulk;
}

double OursBulk() {
    const auto start = std::chrono::steady_clock::now();
    // Built inside the timed span, so the key setup counts.
    CBlowfishCipher cipher(kKey, sizeof kKey - 1);
    cipher.EncryptInPlace(Bulk().data(), Bulk().size());
    benchmark::DoNotOptimize(Bulk().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OpenSslBulk() {
    const auto start = std::chrono::steady_clock::now();
    OpenSslCipher(EVP_bf_ecb(), reinterpret_cast<const unsigned char*>(kKey), sizeof kKey - 1, Bulk().data(),
                  static_cast<int>(Bulk().size()));
    benchmark::DoNotOptimize(Bulk().data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <double (*Run)()>
void Measure(benchmark::State& state) {
    for (auto _ : state) {
        // UseManualTime takes its figure from here, in seconds, which is what the timed functions
        // return.
        state.SetIterationTime(Run());
    }
}

BENCHMARK(Measure<OursTexts>)->Name("BlowfishEncryptText/20000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OpenSslTexts>)->Name("OpenSSL_BF_ECB_text/20000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OursBulk>)->Name("CBlowfishCipher_ECB/16MB")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Measure<OpenSslBulk>)->Name("OpenSSL_BF_ECB/16MB")->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr double kTargetThroughput = 0.5;

} // namespace

int main(int argc, char** argv) {
    // Must come before the first use of EVP_bf_ecb, since OpenSSL 3 keeps Blowfish in its legacy
    // provider.
    LoadOpenSslLegacyProvider();
    if (BlowfishDecryptText(OpenSslText(kText), kKey) != kText) {
        std::fprintf(stderr, "OpenSSL's BF-ECB and ours disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Each side in turn with OpenSSL's, best of five: on a shared machine both meet the same load.
    const auto [oursTexts, theirTexts] = bench::BestInTurns(OursTexts, OpenSslTexts, 5);
    const auto [oursBulk, theirBulk] = bench::BestInTurns(OursBulk, OpenSslBulk, 5);
    // Throughput is the inverse of time, so the callers pass theirs over ours: 30 ms against our
    // 40 ms gives 0.75, which meets the target. A miss is only printed; the exit code stays 0.
    auto verdict = [](double ratio) { return ratio >= kTargetThroughput ? "met" : "MISSED"; };
    std::printf("Blowfish text cipher, %d texts: ours %.1f ms, OpenSSL BF-ECB %.1f ms, throughput ratio %.2f (target "
                "at least %.1f): %s\n",
                kTexts, oursTexts * 1e3, theirTexts * 1e3, theirTexts / oursTexts, kTargetThroughput,
                verdict(theirTexts / oursTexts));
    std::printf("Blowfish ECB, 16 MB: ours %.1f ms, OpenSSL BF-ECB %.1f ms, throughput ratio %.2f (target at least "
                "%.1f): %s\n",
                oursBulk * 1e3, theirBulk * 1e3, theirBulk / oursBulk, kTargetThroughput,
                verdict(theirBulk / oursBulk));
    benchmark::Shutdown();
    return 0;
}
