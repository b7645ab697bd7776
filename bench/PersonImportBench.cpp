// The batch import of 1,000 persons in 10 departments as the import sheet runs it: the look-up of their
// identity-card numbers, then the rows through the tree panel (CDlgMenu, with an archive panel shown beside
// it) and the runner of long work, against a bare
// sqlite3 loop of the same 1,010 rows (the departments and the persons, with the same columns) as prepared
// inserts into AD01 of the same empty database in the same folder, with the exclusive locking mode the
// program's connection holds its file in, each row committed on its own as the import commits each row
// (target: at most 3 times, and the archive panel loaded once). The same import of 4,000 persons is timed
// in the same run: its cost must grow with the rows (target: at most 4.5 times the time of 1,000), and the
// bare loop's own growth from 1,000 to 4,000 rows is printed beside it, timed in the same turns: each row's
// commit waits for the disk, and what that costs grows with the file. The import without the panel is
// printed beside it.
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "app/org/CDlgMenu.h"
#include "app/org/TreeImport.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonImport.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using bench::Best;

namespace {

constexpr int kDepartments = 10;
constexpr int kPersons = 1000;
constexpr int kManyPersons = 4000;
constexpr double kTargetRatio = 3.0;
constexpr double kTargetGrowth = 4.5;

office::Rows SheetRows(int persons = kPersons) {
    office::Rows rows = {persons::ImportColumnTitles()};
    for (int d = 0; d < kDepartments; ++d) {
        rows.push_back({"部门" + std::to_string(d)});
        for (int p = 0; p < persons / kDepartments; ++p) {
            office::Row row(persons::ImportColumnTitles().size());
            row[1] = "人员" + std::to_string(d * 1000 + p);
            row[2] = "11010119630412" + std::to_string(1000 + p);
            row[3] = p % 2 == 0 ? "男" : "女";
            row[4] = "在职";
            row[11] = "市纪委";
            row[12] = "科员";
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// A new empty system database in a folder of its own, removed afterwards.
struct Folder {
    Folder() {
        path = std::filesystem::temp_directory_path() / ("velm_import_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::string error;
        schema::CreateEmptyDatabase(Database(), "x", error);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string Database() const { return (path / "TORVANData.db").string(); }
    std::filesystem::path path;
};

// The main window around the panel: an archive panel is shown (a person was selected before the import),
// and every load of it is counted.
class CountingHost : public TreePanelHost {
public:
    void SetStatusPaneText(int, const std::string&) override {}
    bool IsArchivePanelShown() const override { return true; }
    void ShowArchivePanel() override { ++loads; }
    void ReloadArchivePanel() override { ++loads; }
    void CloseArchivePanel() override {}
    void RefreshHomeCounters() override {}
    void ShowControlBarMode(int) override {}
    void OnCommand(int) override {}
    bool IsCommandEnabled(int) override { return true; }
    int loads = 0;
};

int g_panelLoads = -1;

double ImportThroughTreeMs(int persons) {
    Folder folder;
    CAdoDatabase db;
    bench::Require(db.Connect(3, folder.Database(), "", "Admin", "pemvobla"));
    const office::Rows rows = SheetRows(persons);
    CVELMApp app;
    app.m_pDataAccess = &db;
    CountingHost host;
    CDlgMenu panel(app, host);
    panel.Create(nullptr);
    panel.resize(260, 700);
    panel.show();
    panel.LoadNodes();
    panel.BuildTree();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    LongWork work("正在导入，请稍候...", LongWork::Window::Progress);
    const persons::ImportOutcome outcome = work.InSlices([&](ui::WorkMonitor& monitor) {
        // The numbers looked up first as the sheet's 添加 does; the clerk imports the repeated ones again.
        return ImportIntoTree(
            db, &panel, 1, rows,
            [&monitor](int done, int total) {
                monitor.SetPos(static_cast<int>(static_cast<long long>(done) * 100 / total));
                monitor.Tick();
            },
            {}, {}, [](const persons::RepeatedPersons&) { return true; });
    });
    QApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (outcome.stored != persons + kDepartments) {
        std::fprintf(stderr, "import stored %d rows\n", outcome.stored);
    }
    g_panelLoads = host.loads;
    panel.DestroyWindow();
    app.m_pDataAccess = nullptr;
    db.Close();
    return ms;
}

double ImportMs() {
    Folder folder;
    CAdoDatabase db;
    bench::Require(db.Connect(3, folder.Database(), "", "Admin", "pemvobla"));
    const office::Rows rows = SheetRows();
    persons::ListImportTarget target;
    persons::PersonImport import(db, target, 1, [](const std::string& s) { return std::optional<std::string>(s); });
    const auto start = std::chrono::steady_clock::now();
    const persons::ImportOutcome outcome = import.Run(rows, "", nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (outcome.stored != kPersons + kDepartments) {
        std::fprintf(stderr, "import stored %d rows\n", outcome.stored);
    }
    db.Close();
    return ms;
}

// A text of the shape of the ids the import makes.
std::string BareId(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012d", static_cast<unsigned>(n) * 2654435761u, n);
    return id;
}

double BareLoopMs(int persons = kPersons) {
    Folder folder;
    sqlite3* db = nullptr;
    sqlite3_open(folder.Database().c_str(), &db);
    // The index of the names sorts in pinyin order; the anchor gives it a plain byte order.
    sqlite3_create_collation(db, "PINYIN", SQLITE_UTF8, nullptr,
                             [](void*, int an, const void* a, int bn, const void* b) {
                                 const int c = std::memcmp(a, b, static_cast<std::size_t>(std::min(an, bn)));
                                 return c != 0 ? c : an - bn;
                             });
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_stmt* department = nullptr;
    sqlite3_stmt* person = nullptr;
    sqlite3_prepare_v2(db, "insert into AD01 (PID,ID,MC,LX,ZT,XH) values ('',?,?,0,'在职',?)", -1, &department,
                       nullptr);
    const int prepared = sqlite3_prepare_v2(
        db,
        "insert into AD01 (PID,ID,MC,LX,BZ,DW,ZW,ZWRQ,JG,ZZ,XB,ZT,XL,ZZMM,MZ,ZJ,CSRQ,CJGZSJ,DABH,XH,SFZ,LXDH,SJ,"
        "YHM,YHMM) values (?,?,?,1,'','市纪委','科员','','','',?,'在职','','','','','','','',?,?,'','','','')",
        -1, &person, nullptr);
    if (prepared != SQLITE_OK || department == nullptr) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
    }
    auto step = [db](sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db));
        }
        sqlite3_reset(statement);
    };
    const auto start = std::chrono::steady_clock::now();
    int n = 0;
    for (int d = 0; d < kDepartments; ++d) {
        const std::string departmentId = BareId(++n);
        const std::string departmentName = "部门" + std::to_string(d);
        sqlite3_bind_text(department, 1, departmentId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(department, 2, departmentName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(department, 3, d + 1);
        step(department);
        for (int p = 0; p < persons / kDepartments; ++p) {
            const std::string id = BareId(++n);
            const std::string name = "人员" + std::to_string(d * 1000 + p);
            const std::string card = "11010119630412" + std::to_string(1000 + p);
            sqlite3_bind_text(person, 1, departmentId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(person, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(person, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(person, 4, p % 2 == 0 ? "男" : "女", -1, SQLITE_STATIC);
            sqlite3_bind_int(person, 5, p + 1);
            sqlite3_bind_text(person, 6, card.c_str(), -1, SQLITE_TRANSIENT);
            step(person);
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(department);
    sqlite3_finalize(person);
    sqlite3_close(db);
    return ms;
}

void BM_ImportThroughTree(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(ImportThroughTreeMs(kPersons) / 1000.0);
    }
}
BENCHMARK(BM_ImportThroughTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(ImportMs() / 1000.0);
    }
}
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareLoop(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(BareLoopMs(kPersons) / 1000.0);
    }
}
BENCHMARK(BM_BareLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto [tree, bare] =
        bench::BestInTurns([] { return ImportThroughTreeMs(kPersons); }, [] { return BareLoopMs(kPersons); }, 5);
    const int loads = g_panelLoads;
    // The two sizes in turns as well, so that the growth is not the load's; the bare loop's two sizes in the same
    // turns.
    double few = 0;
    double many = 0;
    double bareFew = 0;
    double bareMany = 0;
    for (int turn = 0; turn < 3; ++turn) {
        const auto best = [turn](double& kept, double now) { kept = turn == 0 ? now : std::min(kept, now); };
        best(few, ImportThroughTreeMs(kPersons));
        best(many, ImportThroughTreeMs(kManyPersons));
        best(bareFew, BareLoopMs(kPersons));
        best(bareMany, BareLoopMs(kManyPersons));
    }
    const double import = Best(ImportMs, 3);
    const double ratio = tree / bare;
    // Both sizes the best of the same turns, as the bare loop's: the best of the five turns above as well would give
    // the smaller size more tries at a quiet disk than the larger.
    const double growth = many / few;
    std::printf("Import of %d persons in %d departments through the tree panel: %.1f ms, archive panel loaded %d "
                "time(s); bare sqlite3 inserts, exclusive locking, same folder %.1f ms, ratio %.2f (target at most "
                "%.0f and one load): %s (without the panel: %.1f ms, ratio %.2f)\n",
                kPersons, kDepartments, tree, loads, bare, ratio, kTargetRatio,
                ratio <= kTargetRatio && loads == 1 ? "met" : "MISSED", import, import / bare);
    // The growth stands last before its target, where the bench runner reads a line's figure.
    std::printf("Import of %d persons through the tree panel: %.1f ms against %.1f ms for %d, growth %.2f (target at "
                "most %.1f): %s (the bare sqlite3 loop in the same turns: %.1f ms, %.2f times its time of %d)\n",
                kManyPersons, many, few, kPersons, growth, kTargetGrowth, growth <= kTargetGrowth ? "met" : "MISSED",
                bareMany, bareMany / bareFew, kPersons);
    return 0;
}
