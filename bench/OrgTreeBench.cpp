// The unit and person tree with 10,000, 40,000 and 80,000 persons under 200 units, the persons' names of 18 to 24
// characters: building it in the tree panel against filling a bare QTreeWidget with the same items in the same
// run (target: at most 3 times at each size), and
// evaluating the warnings of 10,000 persons with 50,000 archive rows in AD02, the first evaluation of the process (the
// login's, on a database just opened, before anything else ran) and the best of five later ones (target: under 200 ms
// each), and the window thread's time of a reload of 20,000 persons from the database (target: under 100 ms).
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "app/org/CDlgMenu.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"
#include "org/warnings/WarningEvaluator.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

using bench::Best;

namespace {

constexpr int kTopUnits = 20;
constexpr int kSubUnitsEach = 9;
constexpr int kPersons = 10000;
// The sizes of the tree compared with a bare one.
constexpr int kTreeSizes[] = {10000, 40000, 80000};
constexpr int kWarningRows = 50000;
constexpr double kTargetRatio = 3.0;
constexpr double kTargetWarningsMs = 200.0;

// The records in the order of "order by PID,XH,MC": top-level units, then each parent's children.
std::vector<OrgNode> MakeNodes(int persons) {
    std::vector<OrgNode> nodes;
    std::vector<std::string> units;
    for (int t = 0; t < kTopUnits; ++t) {
        OrgNode unit;
        unit.ID = "T" + std::to_string(t);
        unit.MC = "单位" + std::to_string(t);
        nodes.push_back(unit);
        units.push_back(unit.ID);
        for (int s = 0; s < kSubUnitsEach; ++s) {
            OrgNode sub;
            sub.ID = unit.ID + "S" + std::to_string(s);
            sub.PID = unit.ID;
            sub.MC = "科室" + std::to_string(s);
            nodes.push_back(sub);
            units.push_back(sub.ID);
        }
    }
    // Names of 18 to 24 characters, as an organisation's database holds them at their longest.
    const std::string filler = "廉政档案管理人员姓名较长者之一二三四五六七八九十";
    for (int p = 0; p < persons; ++p) {
        OrgNode person;
        person.ID = "P" + std::to_string(p);
        person.PID = units[static_cast<std::size_t>(p) % units.size()];
        const std::string number = std::to_string(p);
        const std::size_t fill = 16 + static_cast<std::size_t>(p % 7) - number.size();
        person.MC = "人员" + number + filler.substr(0, 3 * fill);
        person.LX = 1;
        person.ZT = p % 7 == 0 ? "退休" : "在职";
        person.ZWRQ = p % 3 == 0 ? "2008-06-01" : "2022.11";
        nodes.push_back(person);
    }
    return nodes;
}

const std::vector<OrgNode>& Nodes(int persons = kPersons) {
    static std::map<int, std::vector<OrgNode>> made;
    auto found = made.find(persons);
    if (found == made.end()) {
        found = made.emplace(persons, MakeNodes(persons)).first;
    }
    return found->second;
}

class NoHost : public TreePanelHost {
public:
    void SetStatusPaneText(int, const std::string&) override {}
    bool IsArchivePanelShown() const override { return false; }
    void ShowArchivePanel() override {}
    void ReloadArchivePanel() override {}
    void CloseArchivePanel() override {}
    void RefreshHomeCounters() override {}
    void ShowControlBarMode(int) override {}
    void OnCommand(int) override {}
    bool IsCommandEnabled(int) override { return true; }
};

struct TreeFixture {
    TreeFixture() : panel(app, host) {
        panel.Create(nullptr);
        panel.resize(260, 700);
        panel.show();
        bare.resize(260, 700);
        bare.show();
    }
    void Load(int persons) {
        panel.ClearTree();
        for (const OrgNode& node : Nodes(persons)) {
            panel.m_arrLoaded.push_back(std::make_unique<OrgNode>(node));
        }
    }
    CVELMApp app;
    NoHost host;
    CDlgMenu panel;
    QTreeWidget bare;
};

std::unique_ptr<TreeFixture> g_tree;

TreeFixture& Tree() {
    if (!g_tree) {
        g_tree = std::make_unique<TreeFixture>();
    }
    return *g_tree;
}

double BuildPanelTreeMs(int persons) {
    TreeFixture& f = Tree();
    f.Load(persons);
    // The old tree goes outside the clock, as the bare tree's does: the panel frees it on a thread of its own.
    f.panel.WaitForFreeing();
    const auto start = std::chrono::steady_clock::now();
    f.panel.BuildTree();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The anchor: the same items with their texts, joined outside the tree and handed over at once.
double FillBareTreeMs(int persons) {
    TreeFixture& f = Tree();
    f.bare.clear();
    const auto start = std::chrono::steady_clock::now();
    QList<QTreeWidgetItem*> tops;
    std::unordered_map<std::string, QTreeWidgetItem*> byId;
    for (const OrgNode& node : Nodes(persons)) {
        auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.MC)));
        if (node.PID.empty()) {
            tops.append(item);
        } else {
            byId[node.PID]->addChild(item);
        }
        if (!node.IsPerson()) {
            byId[node.ID] = item;
        }
    }
    f.bare.addTopLevelItems(tops);
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_BuildPanelTree(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(BuildPanelTreeMs(static_cast<int>(state.range(0))) / 1000.0);
    }
}
BENCHMARK(BM_BuildPanelTree)
    ->Arg(kTreeSizes[0])
    ->Arg(kTreeSizes[1])
    ->Arg(kTreeSizes[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FillBareTree(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(FillBareTreeMs(static_cast<int>(state.range(0))) / 1000.0);
    }
}
BENCHMARK(BM_FillBareTree)
    ->Arg(kTreeSizes[0])
    ->Arg(kTreeSizes[1])
    ->Arg(kTreeSizes[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A system database with the persons' archive rows, 50,000 of them carrying warning levels.
struct WarningFixture {
    WarningFixture() {
        folder = std::filesystem::temp_directory_path() / ("velm_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string error;
        const std::string path = (folder / "TORVANData.db").string();
        schema::CreateEmptyDatabase(path, "x", error);
        bench::Require(db.Connect(3, path, "", "Admin", "pemvobla"));
        std::vector<std::string> rows;
        unsigned seed = 7;
        const int kinds[] = {0, 256, 512, 65536};
        for (int i = 0; i < kWarningRows; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int person = static_cast<int>((seed >> 8) % kPersons);
            const int level = 1 + static_cast<int>((seed >> 4) % 3);
            rows.push_back("insert into AD02 (WID,WCRC,RID,ZT,YJID,BJXX,LX) values ('W" + std::to_string(i) +
                           "','','P" + std::to_string(person) + "'," + std::to_string(level) + "," +
                           std::to_string(kinds[(seed >> 12) % 4]) + ",'谈话提醒',0)");
        }
        bench::Require(db.ExecuteBatch(rows));
        // Opened afresh, as the login opens the program's database before the tree and its warnings are read.
        db.Close();
        bench::Require(db.Connect(3, path, "", "Admin", "pemvobla"));
        for (const OrgNode& node : Nodes()) {
            nodes.push_back(std::make_unique<OrgNode>(node));
            pointers.push_back(nodes.back().get());
        }
    }
    ~WarningFixture() {
        db.Close();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    CAdoDatabase db;
    std::vector<std::unique_ptr<OrgNode>> nodes;
    std::vector<OrgNode*> pointers;
};

std::unique_ptr<WarningFixture> g_warnings;

void MakeWarningFixture() {
    if (!g_warnings) {
        g_warnings = std::make_unique<WarningFixture>();
    }
}

double EvaluateWarningsMs() {
    MakeWarningFixture();
    WarningSettings settings;
    settings.YJCS = 1 | 256 | 512 | 65536;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<WarningEntry> entries = WarningEvaluator::ReadEntries(g_warnings->db).value();
    const WarningOutcome outcome =
        WarningEvaluator::Evaluate(g_warnings->pointers, entries, settings, std::time(nullptr));
    benchmark::DoNotOptimize(outcome.counts.red);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_EvaluateWarnings(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(EvaluateWarningsMs() / 1000.0);
    }
}
BENCHMARK(BM_EvaluateWarnings)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reload of the tree panel from a system database of 20,000 persons under 200 units, as after a login or a
// batch deletion: the window thread's own CPU time (its thread clock), the rows being read on a worker (target:
// under 100 ms).
constexpr int kReloadPersons = 20000;
constexpr int kReloadUnits = 200;
constexpr double kTargetReloadMs = 100.0;

struct ReloadFixture {
    ReloadFixture() : panel(app, host) {
        folder = std::filesystem::temp_directory_path() / ("velm_bench_reload_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // VELM_BENCH_DB: a copy of an organisation's database (tools/bigdb) in place of the generated one.
        if (const char* given = std::getenv("VELM_BENCH_DB")) {
            bench::Require(app.m_adoDatabase.Connect(3, given, "", "Admin", "pemvobla"));
            Show();
            return;
        }
        std::string error;
        const std::string path = (folder / "TORVANData.db").string();
        schema::CreateEmptyDatabase(path, "x", error);
        bench::Require(app.m_adoDatabase.Connect(3, path, "", "Admin", "pemvobla"));
        std::vector<std::string> rows;
        for (int u = 0; u < kReloadUnits; ++u) {
            const std::string parent = u < 20 ? std::string() : "U" + std::to_string(u % 20);
            rows.push_back("insert into AD01 (ID,MC,PID,LX,XH) values ('U" + std::to_string(u) + "','单位" +
                           std::to_string(u) + "','" + parent + "',0," + std::to_string(u) + ")");
        }
        for (int p = 0; p < kReloadPersons; ++p) {
            rows.push_back("insert into AD01 (ID,MC,PID,LX,XH,XB,ZT,ZJ,CSRQ,ZWRQ,DW,ZW,SFZ) values ('P" +
                           std::to_string(p) + "','人员" + std::to_string(p) + "','U" +
                           std::to_string(p % kReloadUnits) + "',1," + std::to_string(p / kReloadUnits + 1) +
                           ",'男','在职','科员','1975.03','2012-05-01','某局','科员','11010119750301" +
                           std::to_string(1000 + p % 9000) + "')");
        }
        bench::Require(app.m_adoDatabase.ExecuteBatch(rows));
        Show();
    }
    void Show() {
        app.m_pDataAccess = &app.m_adoDatabase;
        panel.Create(nullptr);
        panel.resize(260, 700);
        panel.show();
    }
    ~ReloadFixture() {
        app.m_adoDatabase.Close();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    CVELMApp app;
    NoHost host;
    CDlgMenu panel;
};

std::unique_ptr<ReloadFixture> g_reload;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ReloadWindowThreadMs() {
    if (!g_reload) {
        g_reload = std::make_unique<ReloadFixture>();
    }
    CDlgMenu& panel = g_reload->panel;
    const double start = ThreadCpuMs();
    panel.ClearTree();
    panel.LoadNodes();
    panel.BuildTree();
    QApplication::processEvents();
    return ThreadCpuMs() - start;
}

void BM_ReloadWindowThread(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(ReloadWindowThreadMs() / 1000.0);
    }
}
BENCHMARK(BM_ReloadWindowThread)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    // The first evaluation of the process, before anything else has read the database or run the evaluation: the
    // one a clerk's login pays.
    MakeWarningFixture();
    const double firstWarnings = EvaluateWarningsMs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const int persons : kTreeSizes) {
        const auto [panel, bare] = bench::BestInTurns([persons] { return BuildPanelTreeMs(persons); },
                                                      [persons] { return FillBareTreeMs(persons); }, 5);
        const double ratio = panel / bare;
        std::printf("Tree of %d persons under %d units: panel %.1f ms, bare QTreeWidget %.1f ms, ratio %.2f "
                    "(target at most %.0f): %s\n",
                    persons, kTopUnits * (1 + kSubUnitsEach), panel, bare, ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "met" : "MISSED");
    }
    std::printf("Warnings of %d persons with %d AD02 rows, the first evaluation in the process: %.1f ms (target under "
                "%.0f ms): %s\n",
                kPersons, kWarningRows, firstWarnings, kTargetWarningsMs,
                firstWarnings < kTargetWarningsMs ? "met" : "MISSED");
    const double warnings = Best(EvaluateWarningsMs, 5);
    std::printf("Warnings of %d persons with %d AD02 rows, best of 5 later: %.1f ms (target under %.0f ms): %s\n",
                kPersons, kWarningRows, warnings, kTargetWarningsMs, warnings < kTargetWarningsMs ? "met" : "MISSED");
    const double reload = Best(ReloadWindowThreadMs, 5);
    std::printf(
        "Reload of the tree of %d persons under %d units: %.1f ms of the window thread's CPU time (target under "
        "%.0f ms): %s\n",
        kReloadPersons, kReloadUnits, reload, kTargetReloadMs, reload < kTargetReloadMs ? "met" : "MISSED");
    g_reload.reset();
    g_warnings.reset();
    g_tree.reset();
    return 0;
}
