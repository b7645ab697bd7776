// The search box with 10,000 rows: each keystroke filters every row by text and initials and repaints
// the open list. Measured on the matching alone and on the whole keystroke through the widget
// (offscreen); prints the time per keystroke against the target of one frame (16 ms).
#include "app/controls/CEditSearch.h"
#include "app/controls/CPopupFrame.h"
#include "app/controls/CPopupView.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
    return 0;
}
