// The PDF viewer and the scanner against their anchors in the same run:
// - opening the PDF file in the viewer up to its first page painted at 100 %, against poppler opening the
//   same file and rendering the same page at the same dots per inch with the same hints (target: at most
//   1.2 times as long);
// - ten pages of SANE's test device scanned and written as JPEG files through the image class, the scanner
//   opened once (SANE running in the helper program, the pages coming over its socket and each page's lines
//   encoded as they come while the helper reads the rest), against a bare
//   libsane + libjpeg-turbo loop in this process: the device opened once in the same mode and resolution,
//   each page read into one buffer and compressed at the same quality and sampling into a file of the same
//   folder (target: at most 1.2 times as long); and the same pages as the program takes them, a click each:
//   opened, configured, one page scanned, cancelled and closed on both sides (the same target).
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "archive/scan/ScanToJpeg.h"
#include "common/image/JpegOptions.h"
#include "platform/gdi/FontMap.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/scan/Scanner.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <poppler-qt6.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kTargetRatio = 1.2;
constexpr int kScanPages = 10;
constexpr int kResolution = 200;
// The test device's picture with the most detail: a solid page would cost the encoder next to nothing.
constexpr char kPictureOption[] = "test-picture";
constexpr char kPicture[] = "Color pattern";

std::string g_pdf = VELM_FIXTURES_DIR "/archives/word.pdf";
std::string g_folder;

double Ms(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double ViewerPageMs() {
    pdf::PdfViewer viewer;
    return Ms([&] {
        std::string error;
        bench::Require(viewer.Load(g_pdf, {}, error));
        benchmark::DoNotOptimize(viewer.RenderPage(0, 1.0));
    });
}

double BarePageMs() {
    return Ms([&] {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(g_pdf));
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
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

// The program's own sequence for each click of the scan button: the scanner opened and configured, one page
// scanned to its file, the scan cancelled and the scanner closed.
double OurClicksMs() {
    JpegOptions options;
    options.quality = 90;
    return Ms([&] {
        for (int i = 1; i <= kScanPages; ++i) {
            scan::Scanner scanner;
            std::string error;
            if (!scanner.Open(scan::ChosenDevice(), error) || !scanner.Configure({true, kResolution}, error) ||
                !archivescan::ScanPageToJpeg(scanner, g_folder + "/ours" + std::to_string(i) + ".jpg", options,
                                             error)) {
                std::fprintf(stderr, "scan failed: %s\n", error.c_str());
            }
            scanner.Cancel();
            scanner.Close();
        }
    });
}

// Sets a SANE option by its name as a bare program would; false when the device refuses it.
bool SetBareOption(SANE_Handle handle, const char* name, const char* text, double number) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (option == nullptr) {
            return false;
        }
        if (option->name == nullptr || std::strcmp(option->name, name) != 0) {
            continue;
        }
        SANE_Int info = 0;
        if (option->type == SANE_TYPE_STRING) {
            std::vector<char> value(static_cast<std::size_t>(option->size), '\0');
            std::strncpy(value.data(), text, value.size() - 1);
            return sane_control_option(handle, i, SANE_ACTION_SET_VALUE, value.data(), &info) == SANE_STATUS_GOOD;
        }
        SANE_Word word =
            option->type == SANE_TYPE_FIXED ? SANE_FIX(number) : static_cast<SANE_Word>(std::lround(number));
        return sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &word, &info) == SANE_STATUS_GOOD;
    }
}

// One page: every frame read into one buffer (the test device sends one RGB frame in colour).
bool BareReadPage(SANE_Handle handle, std::vector<unsigned char>& pixels, SANE_Parameters& p) {
    if (sane_start(handle) != SANE_STATUS_GOOD || sane_get_parameters(handle, &p) != SANE_STATUS_GOOD ||
        p.format != SANE_FRAME_RGB || p.depth != 8 || p.lines <= 0) {
        return false;
    }
    pixels.resize(static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line));
    std::size_t done = 0;
    for (;;) {
        SANE_Int length = 0;
        const std::size_t room = std::min<std::size_t>(pixels.size() - done, 1 << 20);
        const SANE_Status status =
            sane_read(handle, pixels.data() + done, static_cast<SANE_Int>(std::max<std::size_t>(room, 1)), &length);
        if (status == SANE_STATUS_EOF) {
            break;
        }
        if (status != SANE_STATUS_GOOD) {
            return false;
        }
        done += static_cast<std::size_t>(length);
    }
    return done == pixels.size();
}

bool BareWriteJpeg(const std::vector<unsigned char>& pixels, const SANE_Parameters& p, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(p.pixels_per_line);
    cinfo.image_height = static_cast<JDIMENSION>(p.lines);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(p.lines));
    for (int y = 0; y < p.lines; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.bytes_per_line));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        jpeg_write_scanlines(&cinfo, rows.data() + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

double BareScanMs() {
    return Ms([&] {
        SANE_Handle handle = nullptr;
        if (sane_open(scan::ChosenDevice().c_str(), &handle) != SANE_STATUS_GOOD) {
            std::fprintf(stderr, "bare sane_open failed\n");
            return;
        }
        SetBareOption(handle, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR, 0);
        SetBareOption(handle, SANE_NAME_SCAN_RESOLUTION, "", kResolution);
        SetBareOption(handle, kPictureOption, kPicture, 0);
        std::vector<unsigned char> pixels;
        for (int i = 1; i <= kScanPages; ++i) {
            SANE_Parameters p{};
            if (!BareReadPage(handle, pixels, p) ||
                !BareWriteJpeg(pixels, p, g_folder + "/bare" + std::to_string(i) + ".jpg")) {
                std::fprintf(stderr, "bare scan failed\n");
            }
        }
        sane_cancel(handle);
        sane_close(handle);
    });
}

// The same sequence per click, bare.
double BareClicksMs() {
    return Ms([&] {
        std::vector<unsigned char> pixels;
        for (int i = 1; i <= kScanPages; ++i) {
            SANE_Handle handle = nullptr;
            if (sane_open(scan::ChosenDevice().c_str(), &handle) != SANE_STATUS_GOOD) {
                std::fprintf(stderr, "bare sane_open failed\n");
                return;
            }
            SetBareOption(handle, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR, 0);
            SetBareOption(handle, SANE_NAME_SCAN_RESOLUTION, "", kResolution);
            SetBareOption(handle, kPictureOption, kPicture, 0);
            SANE_Parameters p{};
            if (!BareReadPage(handle, pixels, p) ||
                !BareWriteJpeg(pixels, p, g_folder + "/bare" + std::to_string(i) + ".jpg")) {
                std::fprintf(stderr, "bare scan failed\n");
            }
            sane_cancel(handle);
            sane_close(handle);
        }
    });
}

// "width x height, N bytes" of a JPEG file, from its frame header: both sides must write the same pages.
std::string JpegShape(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xC0) {
            auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
            return std::to_string(at(7) << 8 | at(8)) + " x " + std::to_string(at(5) << 8 | at(6)) + ", " +
                   std::to_string(bytes.size()) + " bytes";
        }
    }
    return "no frame";
}

void BM_ViewerPage(benchmark::State& state) {
    pdf::PdfViewer viewer;
    std::string error;
    bench::Require(viewer.Load(g_pdf, {}, error));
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

    const auto [viewer, bare] = bench::BestInTurns(ViewerPageMs, BarePageMs, 15);
    std::printf("PDF file opened to its first page at 100 %%: viewer %.2f ms, bare poppler %.2f ms, ratio %.2f "
                "(target at most %.1f): %s\n",
                viewer, bare, viewer / bare, kTargetRatio, viewer / bare <= kTargetRatio ? "met" : "MISSED");
    std::string error;
    scan::SetHelperProgram(std::string(VELM_PROGRAM_DIR) + "/velm-scan");
    if (!scan::Initialise(error) || scan::Devices(false).empty()) {
        std::printf("no scanner device: %s\n", error.c_str());
        return 0;
    }
    scan::SetExtraOptions({{kPictureOption, kPicture}});
    // The anchor's SANE, in this process.
    SANE_Int version = 0;
    sane_init(&version, nullptr);
    const auto [ours, anchor] = bench::BestInTurns(OurScanMs, BareScanMs, 9);
    const auto [oursClicks, anchorClicks] = bench::BestInTurns(OurClicksMs, BareClicksMs, 5);
    sane_exit();
    std::printf("%d test pages at %d dpi in colour to JPEG: ours %.0f ms, libsane + libjpeg-turbo %.0f ms, ratio %.2f "
                "(target at most %.1f): %s\n",
                kScanPages, kResolution, ours, anchor, ours / anchor, kTargetRatio,
                ours / anchor <= kTargetRatio ? "met" : "MISSED");
    std::printf("%d clicks of one page each (open, configure, scan, cancel, close): ours %.0f ms, libsane + "
                "libjpeg-turbo %.0f ms, ratio %.2f (target at most %.1f): %s\n",
                kScanPages, oursClicks, anchorClicks, oursClicks / anchorClicks, kTargetRatio,
                oursClicks / anchorClicks <= kTargetRatio ? "met" : "MISSED");
    std::printf("  first page: ours %s, anchor %s\n", JpegShape(g_folder + "/ours1.jpg").c_str(),
                JpegShape(g_folder + "/bare1.jpg").c_str());
    // Every page the same work on both sides, not only the first.
    std::uintmax_t oursBytes = 0;
    std::uintmax_t bareBytes = 0;
    const auto size = [](const std::string& path) {
        std::error_code missing;
        const std::uintmax_t bytes = std::filesystem::file_size(path, missing);
        return missing ? std::uintmax_t{0} : bytes;
    };
    for (int i = 1; i <= kScanPages; ++i) {
        oursBytes += size(g_folder + "/ours" + std::to_string(i) + ".jpg");
        bareBytes += size(g_folder + "/bare" + std::to_string(i) + ".jpg");
    }
    std::printf("  all %d pages: ours %ju bytes, anchor %ju bytes\n", kScanPages, oursBytes, bareBytes);
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
