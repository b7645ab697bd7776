// Opening archives, against their anchors in the same run:
// - a stored main volume into the archive window, from the command that opens the window (what a link of
//   the archive page runs) to the first paint of the form view with the document's pages, off-screen
//   (target: at most 300 ms), against reading and laying out the same document alone (its bytes read into
//   pages and the pages placed as the view places them);
// - stored scanned records of 20 and 300 pages (pictures of about 430 KB) into the archive window, from the
//   command to page 1 painted with its picture, against SQLite reading the record's document and page 1's
//   picture and libjpeg-turbo decoding that picture (target: 20 pages within 3 times, the first open of a
//   process against the bare reader's first call in it, then the best of nine of each side run in turns;
//   300 pages within 0.5 s from the first open on), each opened in a process of its own as a clerk opens it,
//   with the peak memory once the 300 pages were paged through to the last (target: under 1.5 times the
//   record's bytes);
// - a Word document in the office viewer: the first open converts it with the office program (when one is
//   installed), the second shows the PDF kept from the first (target: under 1 s).
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/forms/CReportView.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/ToolkitWarmUp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "common/db/CAdoDatabase.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/view/ViewGeometry.h"
#include "org/tree/OrgNode.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/ProgramResources.h"

#include "forms/model/PagePictures.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/ScannedRecord.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sqlite3.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using bench::Milliseconds;

extern char** environ;

namespace {

constexpr double kTargetMs = 300.0;
constexpr double kScannedTargetRatio = 3.0;
constexpr double kLargeScannedTargetMs = 500.0;
constexpr double kScannedPeakTarget = 1.5;
constexpr const char* kOpenPeakArgument = "--open-peak";
constexpr int kDistinctPictures = 10;
constexpr double kSecondOfficeOpenTargetMs = 1000.0;
constexpr int kRuns = 5;
// An open of a record after the first takes a few milliseconds on each side: on a busy machine a turn that shares its
// processor for a slice takes twice that, and five turns leave it to chance which side met a quiet one.
constexpr int kScannedTurns = 9;
constexpr std::chrono::seconds kOpenPatience{120};

std::filesystem::path g_folder;
std::string g_wid;
std::string g_document;
OrgNode g_person;

// The main window around the archive window: its one person selected, nothing else.
class BenchWindows : public WindowServices {
public:
    OrgNode* SelectedNode() override { return &g_person; }
    OrgNode* PersonById(const std::string& id) override { return id == "P1" ? &g_person : nullptr; }
    void SelectNodeById(const std::string&) override {}
    CDlgMenu* TreePanel() override { return nullptr; }
    void EvaluateWarnings() override {}
    void ReloadArchiveList() override {}
    void CloseArchivePanel() override {}
    void MarkHomePanelStale() override {}
    void SetStatusPaneText(int, const std::string&) override {}
    void RunStatusTimer(bool) override {}
    void FocusMainWindow() override {}
    CommandDispatcher* Commands() override { return nullptr; }
    const WindowDialogs& Dialogs() const override { return dialogs; }

    WindowDialogs dialogs;
    ArchiveWindowHooks archiveHooks;
};

BenchWindows g_windows;
int g_pages = 0;

// Stored page pictures as the scanner's pages become: a page-sized JPEG with the grain of the scan in it.
std::vector<forms::PictureBytes> PagePictures() {
    std::vector<forms::PictureBytes> pictures;
    std::uint32_t seed = 7;
    for (int k = 0; k < kDistinctPictures; ++k) {
        QImage sheet(forms::kPagePictureWidth, forms::kPagePictureHeight, QImage::Format_RGB32);
        for (int y = 0; y < sheet.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                const int grain = static_cast<int>((seed >> 16) % 48);
                const int ink = (y / 23) % 2 == 0 && (x / 40 + y / 23 + k) % 5 != 0 ? 120 : 0;
                line[x] = qRgb(235 - ink - grain, 232 - ink - grain, 226 - ink - grain);
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        sheet.save(&buffer, "JPG", 90);
        pictures.push_back(std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end()));
    }
    return pictures;
}

struct ScannedRecord {
    std::string wid;
    int pages = 0;
    std::size_t bytes = 0; // the document and the pictures
};
ScannedRecord g_scanned[2];

// A scanned record of the person as the store writes it: a picture page per picture, each picture a row of
// AD03.
ScannedRecord StoreScannedRecord(const std::string& wid, int count, const std::vector<forms::PictureBytes>& pictures) {
    ScannedRecord stored{wid, count, 0};
    forms::FormDocument::PageList pages;
    forms::RecordExtras extras;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<forms::CObjPageItem>();
        page->m_pageKind = forms::CObjPageItem::kPicturePage;
        page->m_imageId = wid + "-" + std::to_string(i);
        const forms::PictureBytes& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
        stored.bytes += picture->size();
        extras.files.push_back(
            {page->m_secondId, page->m_imageId, page->m_imageId + ".jpg", "", "admin", "", "2024-03-01", "", picture});
        pages.push_back(std::move(page));
    }
    std::string error;
    const auto document = forms::WriteDocumentBytes({}, pages, error);
    stored.bytes += document ? document->size() : 0;
    forms::ArchiveRecord record;
    record.rid = "P1";
    record.wjm = "纸质档案";
    record.lx = std::to_string(kArchiveScan);
    record.wid = wid;
    if (!document || !forms::StoreArchiveRow(theApp.m_adoDatabase, record, {document, {}}, extras).Stored()) {
        std::fprintf(stderr, "the scanned record %s was not stored\n", wid.c_str());
        std::exit(1);
    }
    return stored;
}

void UseFolder(const std::filesystem::path& folder) {
    g_folder = folder;
    const std::filesystem::path runtime = g_folder / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    bench::Require(theApp.m_adoDatabase.Connect(kDbJet, (g_folder / "db.db").string(), "", "Admin", ""));
    theApp.m_pDataAccess = &theApp.m_adoDatabase;
    theApp.m_strLoginUser = "admin";
    theApp.m_tagXTSZ.iJMXS = 7;
    [[maybe_unused]] const bool catalogue = theApp.LoadTemplateCatalog(true);
    g_person.ID = "P1";
    g_person.PID = "U1";
    g_person.MC = "张三";
    g_person.LX = 1;
    g_person.DW = "财政局";
    g_person.ZW = "局长";
    g_person.ZT = "在职";
    theApp.m_pWindows = &g_windows;
}

// The staged system database with one person, the person's main volume stored as the program stores it, and
// two scanned records.
void PrepareDatabase() {
    char pattern[] = "/tmp/velm-bench-open-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", folder / "db.db");
    UseFolder(folder);
    bench::Require(
        theApp.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XB,DW,ZW,CSRQ,ZT,XL) values "
                                     "('P1','张三','U1',1,'男','财政局','局长','1970-01-01','在职','本科')"));
    const std::vector<forms::PictureBytes> pictures = PagePictures();
    g_scanned[0] = StoreScannedRecord("SCAN20", 20, pictures);
    g_scanned[1] = StoreScannedRecord("SCAN300", 300, pictures);

    CReportView view(theApp, nullptr);
    view.resize(1000, 800);
    view.OnInitialUpdate();
    CArchiveContext& c = theApp.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveForm;
    c.m_strRID = "P1";
    c.m_pOwnerNode = &g_person;
    c.m_strWJM = theApp.m_templateCatalog.m_arrMainVolume.at(0).strName;
    c.m_strQSRQ = "2024-03-01";
    theApp.m_bEditable = 1;
    view.OpenArchive(true);
    view.OnSaveArchive();
    view.ResetView();
    g_wid = c.m_strWID;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    bench::Require(theApp.m_adoDatabase.OpenRecordset("select sj from ad02 where wid='" + g_wid + "'", rs));
    const ado::Variant bytes = rs->GetCollect("sj");
    g_document.assign(bytes.AsBytes().begin(), bytes.AsBytes().end());
    rs->Close();
}

// Closes the window once no long work holds its input. When page 1 shows, the view still reads the pictures of
// the pages beside it, and a close meanwhile is dropped as a clerk's click on the close button would be.
void CloseWhenIdle(QWidget* window) {
    QTimer::singleShot(LongWork::IsRunning() ? 5 : 0, window, [window] {
        if (LongWork::IsRunning()) {
            CloseWhenIdle(window);
        } else {
            window->close();
        }
    });
}

// Ends the archive window once its form view has painted the document's first page (with its picture, for
// a scanned record); the time of that paint's end.
class FirstPagePainted : public QObject {
public:
    std::chrono::steady_clock::time_point painted{};
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (seen || event->type() != QEvent::Paint) {
            return false;
        }
        auto* view = dynamic_cast<CReportView*>(watched);
        if (view == nullptr || view->PageCount() == 0 || !view->isVisible()) {
            return false;
        }
        forms::CObjPageItem& first = *view->Pages().front();
        if (first.m_pageKind != forms::CObjPageItem::kFormPage && first.PictureBytesHeld() == 0) {
            return false; // painted before its picture came: the page is painted again with it
        }
        seen = true;
        static_cast<QObject*>(view)->event(event);
        painted = std::chrono::steady_clock::now();
        CloseWhenIdle(view->window());
        return true;
    }
};

double OpenWindowMs(const std::string& wid, int kind) {
    theApp.m_bEditable = 0;
    theApp.m_bNewArchive = 0;
    theApp.m_strSearchKeyword.clear();
    theApp.m_curArchive.Clear();
    theApp.m_curArchive.m_nKind = kind;
    theApp.m_curArchive.m_strWID = wid;
    FirstPagePainted watch;
    qApp->installEventFilter(&watch);
    // A window that never shows its first page fails the run rather than holding it for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&wid] {
        std::fprintf(stderr, "the archive window of %s showed no first page within %d s\n", wid.c_str(),
                     static_cast<int>(kOpenPatience.count()));
        std::_Exit(1);
    });
    watchdog.start(kOpenPatience);
    const auto start = std::chrono::steady_clock::now();
    g_windows.dialogs.runArchiveWindow(g_windows, {}, {});
    watchdog.stop();
    qApp->removeEventFilter(&watch);
    QApplication::processEvents();
    // The pictures of the pages beside page 1 are still being made or dropped when the window has closed: the turn
    // of whatever is timed next begins once they are, so that it is not timed beside them.
    while (forms::PictureMakersAtWork()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!watch.seen) {
        std::fprintf(stderr, "the archive window never painted its first page\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(watch.painted - start).count();
}

double OpenWindowMs() {
    return OpenWindowMs(g_wid, kArchiveForm);
}

double ReadAndLayOutMs() {
    forms::FormDocument::PageList pages;
    std::string error;
    const double ms = Milliseconds([&] {
        forms::FormDocument::Read({}, g_document, pages, error);
        const forms::ScreenLayout layout = forms::LayOutScreenPages(static_cast<int>(pages.size()), 1.0, 1000);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i]->m_rect = layout.pages[i];
            pages[i]->Layout({});
        }
    });
    g_pages = static_cast<int>(pages.size());
    for (auto& page : pages) {
        page->ReleaseResources();
    }
    return ms;
}

void OpenIntoArchiveWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(OpenWindowMs() / 1000.0);
    }
}

void ReadAndLayOutDocument(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(ReadAndLayOutMs() / 1000.0);
    }
}

BENCHMARK(OpenIntoArchiveWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// SQLite reading the record's document and page 1's picture, and libjpeg-turbo decoding the picture.
double BareScannedPageOneMs(const std::string& wid) {
    return Milliseconds([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2((g_folder / "db.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::vector<unsigned char> blobs[2];
        const std::string queries[2] = {"select sj from ad02 where wid='" + wid + "'",
                                        "select sj from ad03 where id='" + wid + "-0'"};
        for (int k = 0; k < 2; ++k) {
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(db, queries[k].c_str(), -1, &query, nullptr);
            if (sqlite3_step(query) == SQLITE_ROW) {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(query, 0));
                blobs[k].assign(bytes, bytes + sqlite3_column_bytes(query, 0));
            }
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, blobs[1].data(), static_cast<unsigned long>(blobs[1].size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 4);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
    });
}

// The process's peak resident size so far, in bytes.
double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0;
}

// Pages the archive window's form view through to its last page, each page shown with its picture before the
// next, then closes the window.
class PageThrough : public QObject {
public:
    bool done = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_view.isNull() && event->type() == QEvent::Paint) {
            auto* view = dynamic_cast<CReportView*>(watched);
            if (view != nullptr && view->PageCount() > 0 && view->isVisible()) {
                m_view = view;
                QTimer::singleShot(0, this, [this] { Step(); });
            }
        }
        return false;
    }

private:
    void Step() {
        if (m_view.isNull()) {
            return;
        }
        const forms::CObjPageItem& page = *m_view->Pages()[m_page];
        if (page.PictureBytesHeld() > 0 || page.IsPictureDamaged()) {
            if (++m_page == m_view->Pages().size()) {
                done = true;
                CloseWhenIdle(m_view->window());
                return;
            }
            m_view->ScrollToPosition(m_view->Pages()[m_page]->m_rect.top - 10);
        }
        QTimer::singleShot(1, this, [this] { Step(); });
    }

    QPointer<CReportView> m_view;
    std::size_t m_page = 0;
};

bool PageThroughToTheEnd(const std::string& wid) {
    theApp.m_curArchive.Clear();
    theApp.m_curArchive.m_nKind = kArchiveScan;
    theApp.m_curArchive.m_strWID = wid;
    PageThrough pager;
    qApp->installEventFilter(&pager);
    g_windows.dialogs.runArchiveWindow(g_windows, {}, {});
    qApp->removeEventFilter(&pager);
    QApplication::processEvents();
    return pager.done;
}

// In a process of its own, as a clerk opens it: a scanned record opened into the archive window, the first
// time (with what a program makes once for its first archive window: artwork, glyphs, the form view's first
// layout; the fonts its start reads on a thread of its own and draws with on its window thread are made by then)
// against the bare reader's first call in the process, then again as a clerk opens the next record, in turns with the
// bare reader; the large record is then paged through to its last page, and the peak memory of the process taken after
// that.
int MeasureOpenPeak(const std::string& folder, const std::string& wid, int pages, double recordBytes) {
    // What the program's start reads off its window thread (the fonts, the file types) and what its window thread
    // draws once idle, done by the time a clerk opens a record.
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    bool drawn = false;
    warmUp.DrawOnWindowThread(shell::ToolkitWarmUp::ProgramDrawnFonts(), [&drawn] { drawn = true; });
    while (!drawn) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    warmUp.Wait();
    UseFolder(folder);
    const double before = PeakResidentBytes();
    const double bareFirst = BareScannedPageOneMs(wid);
    const double first = OpenWindowMs(wid, kArchiveScan);
    const auto [best, bareBest] = bench::BestInTurns([&] { return OpenWindowMs(wid, kArchiveScan); },
                                                     [&] { return BareScannedPageOneMs(wid); }, kScannedTurns);
    const bool large = pages > 20;
    const bool pagedThrough = !large || PageThroughToTheEnd(wid);
    const double peak = PeakResidentBytes();
    // The clerk's wait for a large record is held to its limit; a small one's to its ratio, from the first
    // open on.
    const bool met = large ? std::max(first, best) <= kLargeScannedTargetMs
                           : first / bareFirst <= kScannedTargetRatio && best / bareBest <= kScannedTargetRatio;
    // The memory target is the large record's: a small record's peak is mostly the program itself.
    std::string memory = "peak memory " + std::to_string(std::lround(peak / (1 << 20))) + " MiB";
    if (large) {
        char judged[160];
        std::snprintf(judged, sizeof judged,
                      " after paging through to page %d (%.2f times the record, target under %.1f: %s)", pages,
                      peak / recordBytes, kScannedPeakTarget,
                      pagedThrough && peak < kScannedPeakTarget * recordBytes ? "met" : "MISSED");
        memory += judged;
    }
    std::printf("Scanned record of %d pages (%.0f MiB) to page 1 painted with its picture, in a process of its own: "
                "first open %.0f ms against the bare read and decode's first %.1f ms (%.1f times), then best of %d "
                "in turns %.0f ms against %.1f ms (%.1f times) (target %s: %s); %s, %.0f MiB above the program "
                "before it opened\n",
                pages, recordBytes / (1 << 20), first, bareFirst, first / bareFirst, kScannedTurns, best, bareBest,
                best / bareBest, large ? "first and best at most 500 ms" : "first and best within 3 times",
                met ? "met" : "MISSED", memory.c_str(), (peak - before) / (1 << 20));
    theApp.m_adoDatabase.Close();
    return 0;
}
BENCHMARK(ReadAndLayOutDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

// The office viewer on a Word document: the time of one open and whether it showed the pages.
double OfficeOpenMs(const std::string& document, bool& shown) {
    office::OfficeViewer viewer(LongWork::Runner());
    viewer.resize(1000, 800);
    const double ms = Milliseconds([&] { shown = viewer.Open(document, true); });
    shown = shown && viewer.Pages().PageCount() > 0;
    return ms;
}

std::pair<double, double> Range(const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        times.push_back(run());
    }
    return {*std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end())};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    ui::MessageCollector quiet;
    RegisterArchiveWindows(theApp, g_windows.dialogs, g_windows.archiveHooks);
    RegisterArchiveDialogs(theApp, g_windows.dialogs, g_windows.archiveHooks);
    if (argc == 6 && std::strcmp(argv[1], kOpenPeakArgument) == 0) {
        return MeasureOpenPeak(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]));
    }
    PrepareDatabase();
    const double first = OpenWindowMs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto [openMin, openMax] = Range([] { return OpenWindowMs(); });
    const auto [readMin, readMax] = Range(ReadAndLayOutMs);
    // The first opening in a program pays for what is made once (fonts, artwork): it is a clerk's first.
    const double worst = std::max(first, openMax);
    std::printf("Main volume of %d pages (%zu bytes) into the archive window: command to painted first page %.0f ms "
                "the first time, then %.0f-%.0f ms in %d runs (target at most %.0f ms: %s); reading and laying out "
                "the document alone %.1f-%.1f ms, ratio %.1f-%.1f\n",
                g_pages, g_document.size(), first, openMin, openMax, kRuns, kTargetMs,
                worst <= kTargetMs ? "met" : "MISSED", readMin, readMax, openMin / readMax, openMax / readMin);

    for (int k = 0; k < 2; ++k) {
        const auto [bareMin, bareMax] = Range([&] { return BareScannedPageOneMs(g_scanned[k].wid); });
        std::printf("Scanned record of %d pages: SQLite reading its document and page 1's picture and libjpeg-turbo "
                    "decoding it %.1f-%.1f ms in %d runs\n",
                    g_scanned[k].pages, bareMin, bareMax, kRuns);
    }

    // The office program's profile is made by a first conversion of another document, as on a clerk's
    // machine where it was used before.
    office::OfficeViewer::SetCacheFolder((g_folder / "cache").string());
    const std::string document = (g_folder / "word.doc").string();
    std::filesystem::copy_file(VELM_FIXTURES_DIR "/archives/word.doc", document);
    const std::string other = (g_folder / "sheet.xls").string();
    std::filesystem::copy_file(VELM_FIXTURES_DIR "/archives/sheet.xls", other);
    bool shown = false;
    OfficeOpenMs(other, shown);
    if (!shown) {
        std::printf("Word document in the office viewer: no office program converts here, nothing measured\n");
    } else {
        const double firstOpen = OfficeOpenMs(document, shown);
        const auto [againMin, againMax] = Range([&] {
            bool again = false;
            const double ms = OfficeOpenMs(document, again);
            return again ? ms : 1e9;
        });
        std::printf("Word document in the office viewer: first open (converted by the office program) %.0f ms, "
                    "opened again %.0f-%.0f ms in %d runs (target under %.0f ms: %s)\n",
                    firstOpen, againMin, againMax, kRuns, kSecondOfficeOpenTargetMs,
                    againMax < kSecondOfficeOpenTargetMs ? "met" : "MISSED");
    }

    theApp.m_adoDatabase.Close();
    std::fflush(stdout);
    for (int k = 0; k < 2; ++k) {
        for (int run = 0; run < kRuns; ++run) {
            std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
            std::string flag = kOpenPeakArgument;
            std::string folder = g_folder.string();
            std::string wid = g_scanned[k].wid;
            std::string pages = std::to_string(g_scanned[k].pages);
            std::string bytes = std::to_string(g_scanned[k].bytes);
            char* args[] = {self.data(), flag.data(), folder.data(), wid.data(), pages.data(), bytes.data(), nullptr};
            pid_t child = 0;
            if (posix_spawn(&child, self.c_str(), nullptr, nullptr, args, environ) == 0) {
                int status = 0;
                waitpid(child, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    std::printf("Scanned record of %d pages: the opening process failed\n", g_scanned[k].pages);
                }
            }
            std::fflush(stdout);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
