// Reading and writing a form document of the size of the main volume: eight pages of about 650 cells
// with Chinese captions and values. Prints the bytes per second each way (target: 50 MB/s or more).
// First it reads two small damaged documents that claim huge work (1,000 one-cell layers of 1024 x 1024
// grids in about 465 KB; an old-stamp photo record of 1.2 KB claiming 5000 x 5000 pixels) and prints the
// time and the growth of the peak memory of each (target: refused or read in under 100 ms and 100 MB).
#include "forms/document/FormDocument.h"
#include "forms/model/CObjLayerCellItem.h"
#include "platform/ui/core/MessageBox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Each page holds 9 x 9 table cells and one header cell, so eight pages give 8 * 82 = 656 cells.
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
        // The nine widths match kColumns, so changing the column count means changing this list
        // too.
        table->SetGrid(kRows, kColumns, {10, 12, 10, 12, 10, 12, 10, 12, 12}, {});
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                bool caption = c % 2 == 1;
                auto* cell = table->AddCell(r, c, caption ? "工作单位及职务" : "某市纪律检查委员会第三监督检查室",
                                            caption ? 0 : 1);
                cell->m_edgeMask = 15;
                // Only the value cells of the first row (columns 2, 4, 6 and 8) get choice lists:
                // four a page, 32 in the document.
                if (!caption && r == 1) {
                    cell->FillChoiceLists("政治面貌");
                }
            }
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// The pages are built before the loop, so only serialisation is timed.
void WriteDocument(benchmark::State& state) {
    ui::MessageCollector quiet;
    auto pages = MainVolumeSizedDocument();
    std::string bytes, error;
    for (auto _ : state) {
        forms::FormDocument::Write({}, pages, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    // This counts on bytes holding just one document after the last Write, whose size is then
    // multiplied by the iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["cells"] = kPages * (kRows * kColumns + 1);
}

void ReadDocument(benchmark::State& state) {
    ui::MessageCollector quiet;
    auto source = MainVolumeSizedDocument();
    std::string bytes, error;
    forms::FormDocument::Write({}, source, bytes, error);
    for (auto _ : state) {
        // A fresh list in each iteration keeps pages from piling up; freeing it falls within the
        // timed loop body.
        forms::FormDocument::PageList pages;
        forms::FormDocument::Read({}, bytes, pages, error);
        benchmark::DoNotOptimize(pages.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(WriteDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDocument)->Unit(benchmark::kMillisecond);

// The stream written by hand: little-endian integers, one-byte-length texts, the items' default style.
class Bytes {
public:
    // Lowest byte first: 20130913 is 0x01332C61 and goes out as 61 2C 33 01. The cast to unsigned
    // makes the shifts well defined for negative values too.
    Bytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
        }
        return *this;
    }
    Bytes& U16(std::uint16_t v) {
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        m_bytes.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        m_bytes += raw;
        return *this;
    }
    // The length must fit its single byte, so a text may have at most 255 bytes; the longest
    // passed here has three.
    Bytes& Str(const std::string& ascii) {
        m_bytes.push_back(static_cast<char>(ascii.size()));
        return Raw(ascii);
    }
    // format, text, font, pen on, pen, brush on, brush, rectangle, text colour, id, font size, second id
    Bytes& Base(const std::string& id) {
        // Raw appends by the string's size, so the 60 zero bytes are kept. With a one-letter id
        // the whole block takes 131 bytes.
        I32(5).Str("").Raw(std::string(60, '\0')).I32(1).I32(0).I32(1).I32(1).I32(0).I32(1).I32(0).I32(0).I32(0);
        return I32(0).I32(0).I32(0).I32(0).I32(0).Str(id).I32(14).Str(id + "-2");
    }
    const std::string& Get() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Builds the stream field by field, so that a few bytes can claim a huge grid. Fields carry no
// names or tags here, so adding, dropping or resizing one shifts everything after it.
std::string HugeGridsDocument() {
    Bytes b;
    // The 12 is the length of the class name that follows and must change with it.
    b.I32(20130913).U16(1).U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem").Base("P").I32(55).I32(30).I32(55).I32(30);
    // The layer count written here must equal the number of passes of the loop below.
    b.Base("R").I32(1000);
    for (int i = 0; i < 1000; ++i) {
        b.Base("L").I32(0).I32(1);
        b.I32(1).I32(1).I32(1).I32(1).I32(1).Str("").I32(0).U16(0).Base("C").I32(0);
        // Each pass adds 329 bytes yet claims 1024 x 1024 = 1,048,576 grid squares, over a
        // thousand million for all layers.
        b.I32(0).I32(0).I32(0).I32(1).I32(1024).I32(1024).I32(1);
    }
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(1);
    b.I32(1).Str("").I32(0).I32(1).Str("").I32(0).I32(0).Str("");
    return b.Get();
}

std::string HugeOldPhotoDocument() {
    Bytes photo;
    // The fields follow the 40-byte Windows bitmap header: 5000 x 5000 at 24 bits claims
    // 75,000,000 bytes of pixels, while only 1,160 follow.
    photo.I32(40).I32(5000).I32(5000).U16(1).U16(24).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    photo.Raw(std::string(1160, '\x55'));
    Bytes b;
    b.I32(20130410).U16(1).U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem").Base("P").I32(55).I32(30).I32(55).I32(30);
    b.Base("R").I32(1).Base("L").I32(0).I32(1);
    // The length is taken from the finished record, 40 + 1,160 = 1,200 bytes, so it is truthful
    // and only the picture size is exaggerated.
    b.I32(1).I32(1).I32(1).I32(1).I32(6).Str("").I32(1).I32(static_cast<std::int32_t>(photo.Get().size()));
    b.Raw(photo.Get()).U16(0).Base("C");
    b.I32(0).I32(0).I32(0).I32(1).I32(1).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    b.I32(1).Str("");
    return b.Get();
}

// Reads the process's highest resident size so far, which does not drop when memory is freed.
// Returns 0 if the file or the entry is absent.
double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // The value starts after the six characters of the label and is in kB; atof skips the
            // blanks and stops at the unit, so 51200 kB gives 50.
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

// The caller has already built the bytes, so their memory is not counted as growth. The growth is
// only what rises above every earlier peak of the process.
void ReadDamaged(const char* name, const std::string& bytes) {
    ui::MessageCollector quiet;
    const double before = PeakResidentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    forms::FormDocument::PageList pages;
    std::string error;
    const bool read = forms::FormDocument::Read({}, bytes, pages, error);
    // The clock stops before the pages are destroyed, so freeing them is not timed.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s (%.1f KB): %s in %.1f ms (target under 100 ms), peak memory grew %.1f MB (target under 100 MB)\n",
                name, static_cast<double>(bytes.size()) / 1024, read ? "read" : "refused", ms,
                PeakResidentMegabytes() - before);
}

} // namespace

int main(int argc, char** argv) {
    // The damaged documents go first, because the benchmarks could raise the peak and hide their
    // growth. They are read whatever benchmark filter the command line gives.
    ReadDamaged("1,000 one-cell layers of 1024 x 1024 grids", HugeGridsDocument());
    ReadDamaged("old-stamp photo record claiming 5000 x 5000 pixels", HugeOldPhotoDocument());
    // Pushes these results out now, so that they survive if a benchmark aborts the process.
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
