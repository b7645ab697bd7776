// Opening archives, against their anchors in the same run:
// - a stored main volume into the archive window, from the command that opens the window (what a link of
//   the archive page runs) to the first paint of the form view with the document's pages, off-screen
//   (target: at most 300 ms), against reading and laying out the same document alone (its bytes read into
//   pages and the pages placed as the view places them);
// - a Word document in the office viewer: the first open converts it with the office program (when one is
//   installed), the second shows the PDF kept from the first (target: under 1 s).
#include "app/archive/ArchiveDialogs.h"
#include "app/commands/MainWindowExtensions.h"
#include "bench/BenchTiming.h"
#include "app/archive/images/ImageEntryPoints.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/forms/CReportView.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "common/db/CAdoDatabase.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/view/ViewGeometry.h"
#include "org/tree/OrgNode.h"
#include "platform/gdi/FontMap.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/ProgramResources.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using bench::Milliseconds;

namespace {

constexpr double kTargetMs = 300.0;
constexpr double kSecondOfficeOpenTargetMs = 1000.0;
constexpr int kRuns = 5;

std::filesystem::path g_folder;
std::string g_wid;
std::string g_document;
OrgNode g_person;
int g_pages = 0;

// The staged system database with one person and the person's main volume, stored as the program stores
// it.
void PrepareDatabase() {
    char pattern[] = "/tmp/velm-bench-open-XXXXXX";
    g_folder = ::mkdtemp(pattern);
    const std::filesystem::path runtime = g_folder / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    const std::string file = (g_folder / "db.db").string();
    std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", file);
    theApp.m_adoDatabase.Connect(kDbJet, file, "", "Admin", "");
    theApp.m_pDataAccess = &theApp.m_adoDatabase;
    theApp.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XB,DW,ZW,CSRQ,ZT,XL) values "
                                 "('P1','张三','U1',1,'男','财政局','局长','1970-01-01','在职','本科')");
    theApp.m_strLoginUser = "admin";
    theApp.m_tagXTSZ.iJMXS = 7;
    theApp.LoadTemplateCatalog(true);
    g_person.ID = "P1";
    g_person.PID = "U1";
    g_person.MC = "张三";
    g_person.LX = 1;
    g_person.DW = "财政局";
    g_person.ZW = "局长";
    g_person.ZT = "在职";
    theApp.m_hooks.selectedNode = [] { return &g_person; };
    theApp.m_hooks.personById = [](const std::string& id) { return id == "P1" ? &g_person : nullptr; };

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
    theApp.m_adoDatabase.OpenRecordset("select sj from ad02 where wid='" + g_wid + "'", rs);
    const ado::Variant bytes = rs->GetCollect("sj");
    g_document.assign(bytes.AsBytes().begin(), bytes.AsBytes().end());
    rs->Close();
}

// Ends the archive window once its form view has painted the document's first page; the time of that
// paint's end.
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
        seen = true;
        static_cast<QObject*>(view)->event(event);
        painted = std::chrono::steady_clock::now();
        QWidget* window = view->window();
        QTimer::singleShot(0, window, [window] { window->close(); });
        return true;
    }
};

double OpenWindowMs() {
    theApp.m_bEditable = 0;
    theApp.m_bNewArchive = 0;
    theApp.m_strSearchKeyword.clear();
    theApp.m_curArchive.Clear();
    theApp.m_curArchive.m_nKind = kArchiveForm;
    theApp.m_curArchive.m_strWID = g_wid;
    FirstPagePainted watch;
    qApp->installEventFilter(&watch);
    const auto start = std::chrono::steady_clock::now();
    MainWindowExt().runArchiveWindow();
    qApp->removeEventFilter(&watch);
    QApplication::processEvents();
    if (!watch.seen) {
        std::fprintf(stderr, "the archive window never painted its first page\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(watch.painted - start).count();
}

double ReadAndLayOutMs() {
    forms::FormDocument::PageList pages;
    std::string error;
    const double ms = Milliseconds([&] {
        forms::FormDocument::Read(g_document, pages, error);
        const forms::ScreenLayout layout = forms::LayOutScreenPages(static_cast<int>(pages.size()), 1.0, 1000);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i]->m_rect = layout.pages[i];
            pages[i]->Layout();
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
    forms::ServicesScope scope(nullptr, &theApp.m_archiveSession);
    InstallImageWindows();
    RegisterArchiveWindows(theApp);
    RegisterArchiveDialogs(theApp);
    PrepareDatabase();
    const double first = OpenWindowMs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto [openMin, openMax] = Range(OpenWindowMs);
    const auto [readMin, readMax] = Range(ReadAndLayOutMs);
    // The first opening in a program pays for what is made once (fonts, artwork): it is a clerk's first.
    const double worst = std::max(first, openMax);
    std::printf("Main volume of %d pages (%zu bytes) into the archive window: command to painted first page %.0f ms "
                "the first time, then %.0f-%.0f ms in %d runs (target at most %.0f ms: %s); reading and laying out "
                "the document alone %.1f-%.1f ms, ratio %.1f-%.1f\n",
                g_pages, g_document.size(), first, openMin, openMax, kRuns, kTargetMs,
                worst <= kTargetMs ? "met" : "MISSED", readMin, readMax, openMin / readMax, openMax / readMin);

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
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
