// The search box with 10,000 rows: each keystroke filters every row by text and initials and repaints
// the open list. Measured on the matching alone and on the whole keystroke through the widget
// (offscreen); prints the time per keystroke against the target of one frame (16 ms). Then the first
// opening of the home panel's picker over an organisation's units and persons (22,195 rows of AD01): the
// statement alone, the initials of its cells, and both as the box reads them.
#include "app/controls/CEditSearch.h"
#include "app/controls/CPopupFrame.h"
#include "app/controls/CPopupView.h"
#include "common/db/CAdoDatabase.h"
#include "common/text/CFuncString.h"
#include "tools/bigdb/BigDatabase.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr double kTargetMs = 16.0;

// The keystrokes of a clerk looking for a unit by its initials and then by a character of its name.
const std::vector<std::string> kKeystrokes = {"Z", "ZZ", "ZZB", "ZZ", "Z", "", "局", "W", "WY", "WYH", "*"};

// Names of units and persons made of common characters, as an organisation's rows look.
std::vector<std::vector<std::string>> MakeRows() {
    const char* parts[] = {"纪律", "检查", "委员会", "组织", "宣传", "财政", "教育", "卫生",   "健康", "住房",
                           "城乡", "建设", "自然",   "资源", "审计", "统计", "政法", "办公室", "局",   "部",
                           "张",   "王",   "李",     "赵",   "刘",   "陈",   "杨",   "黄",     "周",   "吴"};
    const int count = static_cast<int>(sizeof(parts) / sizeof(parts[0]));
    std::vector<std::vector<std::string>> rows;
    unsigned seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        std::string name;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            name += parts[(seed >> 16) % static_cast<unsigned>(count)];
        }
        rows.push_back({"ID" + std::to_string(i), name});
    }
    return rows;
}

struct Fixture {
    QWidget owner;
    CEditSearch* box;

    Fixture() {
        owner.resize(400, 400);
        box = new CEditSearch(&owner);
        box->setGeometry(20, 20, 240, 22);
        box->LoadItems("", "id,0,0;单位,100,0", 1, 0);
        for (auto& row : MakeRows()) {
            box->m_rows.AddRow(std::move(row));
        }
        box->SetDropSize(0, 300);
        owner.show();
    }

    // One keystroke as the box handles it: the text changes while the user types.
    void Type(const std::string& text) {
        box->m_bTyping = true;
        box->setText(QString::fromStdString(text));
        box->m_bTyping = true;
        if (text.empty()) {
            box->setText(QStringLiteral("*"));
        }
    }
};

// Made on first use and gone before the application object.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared() {
    if (!g_fixture) {
        g_fixture = std::make_unique<Fixture>();
    }
    return *g_fixture;
}

void BM_FilterRows(benchmark::State& state) {
    SearchRowSet rows;
    rows.SetColumns(SearchRowSet::ParseColumns("id,0,0;单位,100,0"));
    for (auto& row : MakeRows()) {
        rows.AddRow(std::move(row));
    }
    std::vector<int> visible;
    std::size_t i = 0;
    for (auto _ : state) {
        rows.Filter(kKeystrokes[i++ % kKeystrokes.size()], visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FilterRows)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInTheBox(benchmark::State& state) {
    Fixture& f = Shared();
    std::size_t i = 0;
    for (auto _ : state) {
        f.Type(kKeystrokes[i++ % kKeystrokes.size()]);
    }
}
BENCHMARK(BM_KeystrokeInTheBox)->Unit(benchmark::kMillisecond);

// The units and persons of an organisation's database, without its archives.
constexpr const char* kPickerSql = "select id,mc,dabh,dw from ad01";
constexpr const char* kPickerColumns = "id,0,0;姓名/单位,35,0;档案编号,15,0;单位,50,0";

struct Organisation {
    std::filesystem::path path;
    CAdoDatabase db;

    Organisation() {
        path = std::filesystem::temp_directory_path() / "velm-bench-search-box.db";
        bigdb::Shape shape;
        shape.scannedPersons = 0;
        shape.longArchivePages = 1;
        shape.textArchives = shape.wordArchives = shape.excelArchives = shape.penalties = shape.warnings = 0;
        shape.distinctPages = 1;
        bigdb::Summary summary;
        std::string error;
        if (!bigdb::MakeBigDatabase(VELM_STAGED_DATABASE, path.string(), shape, summary, error) ||
            !db.Connect(kDbJet, path.string(), "", "Admin", "")) {
            std::fprintf(stderr, "no organisation: %s %s\n", error.c_str(), db.m_strError.c_str());
        }
    }
    ~Organisation() {
        db.Close();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

std::unique_ptr<Organisation> g_organisation;

Organisation& TheOrganisation() {
    if (!g_organisation) {
        g_organisation = std::make_unique<Organisation>();
    }
    return *g_organisation;
}

std::vector<std::vector<std::string>> ReadPickerRows(CDataAccess& db) {
    std::vector<std::vector<std::string>> rows;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (db.OpenRecordset(kPickerSql, rs)) {
        for (; !rs->IsEOF(); rs->MoveNext()) {
            std::vector<std::string> cells;
            for (long f = 0; f < rs->GetFieldCount(); ++f) {
                cells.push_back(CFuncString::VariantToString(rs->GetCollect(f)));
            }
            rows.push_back(std::move(cells));
        }
    }
    return rows;
}

void BM_PickerStatement(benchmark::State& state) {
    Organisation& o = TheOrganisation();
    std::size_t count = 0;
    for (auto _ : state) {
        count = ReadPickerRows(o.db).size();
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_PickerStatement)->Unit(benchmark::kMillisecond);

void BM_PickerInitials(benchmark::State& state) {
    const std::vector<std::vector<std::string>> read = ReadPickerRows(TheOrganisation().db);
    for (auto _ : state) {
        SearchRowSet rows;
        rows.SetColumns(SearchRowSet::ParseColumns(kPickerColumns));
        for (const auto& row : read) {
            rows.AddRow(row);
        }
        benchmark::DoNotOptimize(rows.RowCount());
    }
}
BENCHMARK(BM_PickerInitials)->Unit(benchmark::kMillisecond);

void BM_PickerFirstOpening(benchmark::State& state) {
    Organisation& o = TheOrganisation();
    CEditSearch::SetActiveDatabase([&o] { return &o.db; });
    QWidget owner;
    auto* box = new CEditSearch(&owner);
    box->LoadItems(kPickerSql, kPickerColumns, 1, 0);
    for (auto _ : state) {
        box->FetchRows(true);
    }
    state.counters["rows"] = box->m_rows.RowCount();
    CEditSearch::SetActiveDatabase({});
}
BENCHMARK(BM_PickerFirstOpening)->Unit(benchmark::kMillisecond);

double MeasureKeystrokeMs() {
    Fixture& f = Shared();
    constexpr int kRounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        for (const std::string& keys : kKeystrokes) {
            f.Type(keys);
        }
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count() / (kRounds * kKeystrokes.size());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ms = MeasureKeystrokeMs();
    std::printf("Search box with %d rows: %.2f ms per keystroke (filter and repaint), target under %.0f ms: %s\n",
                kRows, ms, kTargetMs, ms < kTargetMs ? "met" : "MISSED");
    g_fixture.reset();
    g_organisation.reset();
    return 0;
}
