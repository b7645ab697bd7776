// The form view against its anchors in the same run:
// - opening a stored 20-page form from AD02 into an off-screen view and laying it out, against reading
//   the same document bytes alone (target: at most 3 times as long);
// - writing five stacked page images as one JPEG file through the image class, against bare
//   libjpeg-turbo compressing the same picture with the same settings into a file (target: at most 1.2
//   times as long). Each pair is timed in turns: the open best of five, the JPEG best of fifteen. Each JPEG turn
//   writes a new file: the file of the turn before is removed before the timing, on each side, so that neither times
//   the freeing of its blocks (on a disk mounted with `discard` that waits for the disk).
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "app/forms/CReportView.h"
#include "app/shell/CVELMApp.h"
#include "common/db/CAdoDatabase.h"
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "forms/export/PageImageExport.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/schema/EmptyDatabase.h"
#include "forms/view/ViewGeometry.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/FontMap.h"
#include "platform/ui/core/MessageBox.h"

#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using bench::Milliseconds;

namespace {

constexpr int kDocumentPages = 20;
constexpr int kStackedPages = 5;
constexpr double kOpenTargetRatio = 3.0;
constexpr double kJpegTargetRatio = 1.2;
constexpr int kJpegQuality = 90;
constexpr int kJpegTurns = 15;

std::filesystem::path g_folder;
std::string g_document;
std::unique_ptr<CVELMApp> g_app;
QImage g_stacked;
DibHandle g_stackedDib;
int g_openedPages = 0;

// A database with one stored form of 20 pages (the main volume built over and over).
void PrepareDatabase() {
    char pattern[] = "/tmp/velm-bench-view-XXXXXX";
    g_folder = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", g_folder.c_str(), 1);
    const std::string file = (g_folder / "db.db").string();
    std::string error;
    schema::CreateEmptyDatabase(file, "x", error);
    g_app = std::make_unique<CVELMApp>();
    bench::Require(g_app->m_adoDatabase.Connect(kDbJet, file, "", "Admin", ""));
    g_app->m_pDataAccess = &g_app->m_adoDatabase;
    g_app->m_bEditable = 0;
    forms::FormDocument::PageList pages;
    {
        CReportView builder(*g_app, nullptr);
        builder.OnInitialUpdate();
        while (builder.PageCount() < kDocumentPages) {
            builder.BuildTemplateByTitle(templates::kMainVolumeName);
        }
        builder.Pages().resize(kDocumentPages);
        forms::FormDocument::Write({}, builder.Pages(), g_document, error);
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    bench::Require(g_app->m_adoDatabase.OpenRecordset("select * from ad02 where 1=0", rs));
    bench::Require(rs->AddNew());
    rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes(g_document.begin(), g_document.end())));
    bench::Require(rs->PutCollect("wid", ado::Variant(std::string("W1"))));
    bench::Require(rs->PutCollect("rid", ado::Variant(std::string("P1"))));
    bench::Require(rs->Update());
    rs->Close();
}

double OpenAndLayOutMs() {
    CReportView view(*g_app, nullptr);
    view.resize(1000, 800);
    view.OnInitialUpdate();
    g_app->m_curArchive.Clear();
    g_app->m_curArchive.m_strWID = "W1";
    const double ms = Milliseconds([&] { view.OpenArchive(false); });
    g_openedPages = view.PageCount();
    return ms;
}

double ReadBytesMs() {
    forms::FormDocument::PageList pages;
    std::string error;
    return Milliseconds([&] { forms::FormDocument::Read({}, g_document, pages, error); });
}

// Five pages of the main volume drawn as page images and stacked, as the export makes them.
void PrepareStackedPicture() {
    CReportView view(*g_app, nullptr);
    view.OnInitialUpdate();
    view.BuildTemplateByTitle(templates::kMainVolumeName);
    g_stacked = QImage(forms::kExportSheetWidth, forms::kExportSheetHeight * kStackedPages, QImage::Format_RGB888);
    g_stacked.fill(Qt::white);
    QPainter stack(&g_stacked);
    for (int i = 0; i < kStackedPages; ++i) {
        QImage page(forms::kExportSheetWidth, forms::kExportSheetHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        auto& item = *view.Pages()[static_cast<std::size_t>(i)];
        item.m_rect = forms::kExportPageRect;
        item.Layout({});
        {
            gdi::Dc dc(&page);
            item.Draw(forms::FormServices(&view, nullptr), dc);
        }
        stack.drawImage(0, i * forms::kExportSheetHeight, page);
    }
    stack.end();
    g_stackedDib = image::QImageToDib(g_stacked);
}

double OurJpegMs() {
    const std::string file = (g_folder / "ours.jpg").string();
    DibHandle dib = g_stackedDib;
    JpegOptions options;
    options.quality = kJpegQuality;
    bool saved = false;
    std::filesystem::remove(file);
    const double ms = Milliseconds([&] { saved = CHImg().SaveJpeg(dib, file, options, false, nullptr); });
    if (!saved) {
        std::fprintf(stderr, "SaveJpeg failed: %s\n", file.c_str());
        std::exit(1);
    }
    return ms;
}

double BareJpegMs() {
    const std::string file = (g_folder / "bare.jpg").string();
    std::filesystem::remove(file);
    return Milliseconds([&] {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        jpeg_stdio_dest(&info, out);
        info.image_width = static_cast<JDIMENSION>(g_stacked.width());
        info.image_height = static_cast<JDIMENSION>(g_stacked.height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kJpegQuality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            auto* row = const_cast<JSAMPLE*>(g_stacked.constScanLine(static_cast<int>(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
    });
}

void OpenStoredForm(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(OpenAndLayOutMs() / 1000.0);
    }
}

void ReadDocumentBytes(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(ReadBytesMs() / 1000.0);
    }
}

void WriteStackedJpeg(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(OurJpegMs() / 1000.0);
    }
}

void BareLibjpeg(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(BareJpegMs() / 1000.0);
    }
}

BENCHMARK(OpenStoredForm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDocumentBytes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WriteStackedJpeg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareLibjpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    gdi::FontMap::Install();
    ui::MessageCollector quiet;
    PrepareDatabase();
    PrepareStackedPicture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto [open, read] = bench::BestInTurns(OpenAndLayOutMs, ReadBytesMs, 5);
    std::printf(
        "Stored form of %d pages, %d opened (%zu bytes): open and lay out %.1f ms, read the bytes %.1f ms, ratio %.2f "
        "(target at most %.1f): %s\n",
        kDocumentPages, g_openedPages, g_document.size(), open, read, open / read, kOpenTargetRatio,
        open / read <= kOpenTargetRatio ? "met" : "MISSED");
    // A write of this picture takes a few milliseconds of one processor on both sides (their CPU times within a few
    // per cent of each other); on a busy machine a turn that shares its processor for a slice takes twice that, and
    // five turns leave it to chance which side met a quiet one. Each side gets fifteen.
    const auto [ours, bare] = bench::BestInTurns(OurJpegMs, BareJpegMs, kJpegTurns);
    std::printf("JPEG of %d stacked pages (%dx%d): ours %.1f ms, bare libjpeg-turbo %.1f ms, ratio %.2f "
                "(target at most %.1f): %s\n",
                kStackedPages, g_stacked.width(), g_stacked.height(), ours, bare, ours / bare, kJpegTargetRatio,
                ours / bare <= kJpegTargetRatio ? "met" : "MISSED");
    g_stackedDib = DibHandle();
    g_app.reset();
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
