// The PDF viewer and the scanner against their anchors in the same run:
// - one PDF page rendered by the viewer at 100 %, against the bare poppler page rendered at the same dots
//   per inch (target: at most 1.2 times as long);
// - ten pages of SANE's test device scanned and written as JPEG files through the image class, against
//   scanimage piped to cjpeg -quality 90 in the same mode and resolution (target: at most 1.2 times).
#include "bench/BenchTiming.h"
#include "archive/scan/ScanToJpeg.h"
#include "common/image/JpegOptions.h"
#include "platform/gdi/FontMap.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/scan/Scanner.h"

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using bench::Best;

namespace {

constexpr double kTargetRatio = 1.2;
constexpr int kScanPages = 10;
constexpr int kResolution = 200;

std::string g_pdf = VELM_FIXTURES_DIR "/archives/word.pdf";
std::string g_folder;

double Ms(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double ViewerPageMs() {
    pdf::PdfViewer viewer;
    std::string error;
    viewer.Load(g_pdf, {}, error);
    return Ms([&] { benchmark::DoNotOptimize(viewer.RenderPage(0, 1.0)); });
}

double BarePageMs() {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(g_pdf));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return Ms([&] {
        std::unique_ptr<Poppler::Page> page = document->page(0);
        benchmark::DoNotOptimize(page->renderToImage(pdf::PdfViewer::kDotsPerInch, pdf::PdfViewer::kDotsPerInch));
    });
}

double OurScanMs() {
    JpegOptions options;
    options.quality = 90;
    return Ms([&] {
        scan::Scanner scanner;
        std::string error;
        scanner.Open(scan::ChosenDevice(), error);
        scanner.Configure({true, kResolution}, error);
        for (int i = 1; i <= kScanPages; ++i) {
            if (!archivescan::ScanPageToJpeg(scanner, g_folder + "/ours" + std::to_string(i) + ".jpg", options,
                                             error)) {
                std::fprintf(stderr, "scan failed: %s\n", error.c_str());
            }
        }
    });
}

double BareScanMs() {
    return Ms([&] {
        for (int i = 1; i <= kScanPages; ++i) {
            const std::string command = "scanimage -d " + scan::ChosenDevice() + " --mode Color --resolution " +
                                        std::to_string(kResolution) + " --format=pnm | cjpeg -quality 90 > " +
                                        g_folder + "/bare" + std::to_string(i) + ".jpg";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "scanimage failed\n");
            }
        }
    });
}

void BM_ViewerPage(benchmark::State& state) {
    pdf::PdfViewer viewer;
    std::string error;
    viewer.Load(g_pdf, {}, error);
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer.RenderPage(0, 1.0));
    }
}
BENCHMARK(BM_ViewerPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    gdi::FontMap::Install();
    g_folder = (std::filesystem::temp_directory_path() / "velm-bench-scan").string();
    std::filesystem::create_directories(g_folder);
    std::ofstream(g_folder + "/dll.conf") << "test\n";
    ::setenv("SANE_CONFIG_DIR", g_folder.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double viewer = Best(ViewerPageMs, 10);
    const double bare = Best(BarePageMs, 10);
    std::printf("PDF page at 100 %%: viewer %.2f ms, bare poppler %.2f ms, ratio %.2f (target at most %.1f): %s\n",
                viewer, bare, viewer / bare, kTargetRatio, viewer / bare <= kTargetRatio ? "met" : "MISSED");
    std::string error;
    if (!scan::Initialise(error) || scan::Devices(false).empty()) {
        std::printf("no scanner device: %s\n", error.c_str());
        return 0;
    }
    const double ours = Best(OurScanMs, 3);
    const double anchor = Best(BareScanMs, 3);
    std::printf("%d test pages at %d dpi in colour to JPEG: ours %.0f ms, scanimage | cjpeg %.0f ms, ratio %.2f "
                "(target at most %.1f): %s\n",
                kScanPages, kResolution, ours, anchor, ours / anchor, kTargetRatio,
                ours / anchor <= kTargetRatio ? "met" : "MISSED");
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
