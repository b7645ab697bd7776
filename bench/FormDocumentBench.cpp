// Reading and writing a form document of the size of the main volume: eight pages of about 650 cells
// with Chinese captions and values. Prints the bytes per second each way (target: 50 MB/s or more).
#include "forms/document/FormDocument.h"
#include "forms/model/CObjLayerCellItem.h"
#include "platform/ui/core/MessageBox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kPages = 8;
constexpr int kRows = 9;
constexpr int kColumns = 9;

forms::FormDocument::PageList MainVolumeSizedDocument() {
    forms::FormDocument::PageList pages;
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_unique<forms::CObjPageItem>();
        page->m_text = "领导干部廉政档案登记表（第" + std::to_string(p + 1) + "页）";
        page->m_tableNumber = p + 1;
        auto* header = page->m_rootLayer.AddChildLayerEx(60);
        header->SetGrid(1, 1, {}, {});
        header->AddCell(1, 1, "填表说明：本表由本人如实填写，组织审核。", 0);
        auto* table = page->m_rootLayer.AddChildLayer(10);
        table->SetGrid(kRows, kColumns, {10, 12, 10, 12, 10, 12, 10, 12, 12}, {});
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                bool caption = c % 2 == 1;
                auto* cell = table->AddCell(r, c, caption ? "工作单位及职务" : "某市纪律检查委员会第三监督检查室",
                                            caption ? 0 : 1);
                cell->m_edgeMask = 15;
                if (!caption && r == 1) {
                    cell->FillChoiceLists("政治面貌");
                }
            }
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

void WriteDocument(benchmark::State& state) {
    ui::MessageCollector quiet;
    auto pages = MainVolumeSizedDocument();
    std::string bytes, error;
    for (auto _ : state) {
        forms::FormDocument::Write(pages, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["cells"] = kPages * (kRows * kColumns + 1);
}

void ReadDocument(benchmark::State& state) {
    ui::MessageCollector quiet;
    auto source = MainVolumeSizedDocument();
    std::string bytes, error;
    forms::FormDocument::Write(source, bytes, error);
    for (auto _ : state) {
        forms::FormDocument::PageList pages;
        forms::FormDocument::Read(bytes, pages, error);
        benchmark::DoNotOptimize(pages.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(WriteDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
