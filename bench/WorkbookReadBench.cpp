// Reading a sheet of 60,000 rows and 22 columns as a streaming writer writes it (strings inline, every
// character beyond ASCII a character reference: a sheet part of about 90 MB), against a bare pass of the
// XML parser over the same part as it comes out of the package. Printed after the runs: the ratio of the
// two, the fastest of each run in turns so that both meet the same load (target: within 2x the bare
// pass), and the reader's peak memory beside the sheet's cell text (target: under 3x the cell text plus
// 64 MB). The import's whole road (the sheet chosen, its rows placed) runs too, and its peak is held to the same
// bound.
#include "bench/BenchTiming.h"
#include "org/persons/PersonImport.h"
#include "platform/office/XlsxReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kRows = 60000;
constexpr int kColumns = 22;

std::string Referenced(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        unsigned cp = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#x%X;", cp);
        out += ref;
        i += length;
    }
    return out;
}

std::string Column(int c) {
    std::string letters;
    for (; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

struct Fixture {
    std::string path;
    std::uint64_t cellText = 0; // bytes of the cells' texts, as the sheet holds them
};

// The workbook, written part by part to files and zipped from them, so that making it costs the process
// no memory of its size.
const Fixture& Book() {
    static const Fixture fixture = [] {
        Fixture f;
        const std::string stem =
            (std::filesystem::temp_directory_path() / ("velm_workbook_bench_" + std::to_string(getpid()))).string();
        f.path = stem + ".xlsx";
        const std::vector<std::string>& titles = persons::ImportColumnTitles();
        const std::vector<std::string> values = {"",
                                                 "",
                                                 "",
                                                 "男",
                                                 "在职",
                                                 "1963-04-12",
                                                 "大学本科",
                                                 "中共党员",
                                                 "汉族",
                                                 "正处级",
                                                 "1985-07-01",
                                                 "市纪律检查委员会",
                                                 "副主任",
                                                 "2015-06-01",
                                                 "北京市",
                                                 "北京市西城区某某胡同1号",
                                                 "",
                                                 "无",
                                                 "010-66000000",
                                                 "13800138000",
                                                 "",
                                                 ""};
        {
            std::ofstream sheet(stem + ".sheet.xml", std::ios::binary);
            sheet << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
            for (int r = 1; r <= kRows + 1; ++r) {
                std::string row = "<row r=\"" + std::to_string(r) + "\">";
                for (int c = 1; c <= kColumns; ++c) {
                    std::string text =
                        r == 1 ? titles[static_cast<std::size_t>(c - 1)] : values[static_cast<std::size_t>(c - 1)];
                    if (r > 1 && c == 2) {
                        text = "人员" + std::to_string(r);
                    } else if (r > 1 && c == 3) {
                        text = "11010119630412" + std::to_string(1000 + r % 9000);
                    } else if (r > 1 && c == 17) {
                        text = "D" + std::to_string(100000 + r);
                    } else if (r > 1 && c == 21) {
                        text = "user" + std::to_string(r);
                    }
                    if (text.empty()) {
                        continue;
                    }
                    f.cellText += text.size();
                    row += "<c r=\"" + Column(c) + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + Referenced(text) +
                           "</t></is></c>";
                }
                sheet << row << "</row>";
            }
            sheet << "</sheetData></worksheet>";
        }
        const std::string main = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const std::pair<std::string, std::string> small[] = {
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + main +
                 "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rId1\" Type=\"" +
                 main + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        };
        int error = 0;
        zip_t* zip = zip_open(f.path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [name, text] : small) {
            zip_file_add(zip, name.c_str(), zip_source_buffer(zip, text.data(), text.size(), 0), 0);
        }
        zip_file_add(zip, "xl/worksheets/sheet1.xml", zip_source_file(zip, (stem + ".sheet.xml").c_str(), 0, -1), 0);
        if (zip_close(zip) != 0) {
            std::fprintf(stderr, "cannot write %s\n", f.path.c_str());
        }
        std::filesystem::remove(stem + ".sheet.xml");
        return f;
    }();
    return fixture;
}

// One read of the sheet by the reader; a wall time below zero when it could not be read.
bench::WallAndCpu ReadTimed() {
    const Fixture& book = Book();
    bool read = false;
    bench::WallAndCpu timed = bench::WallAndCpuMilliseconds([&] {
        office::XlsxReader reader;
        office::Sheet sheet;
        read = reader.Open(book.path).ok && reader.ReadSheet(0, sheet).ok;
        benchmark::DoNotOptimize(sheet);
    });
    timed.wall = read ? timed.wall : -1;
    return timed;
}

// The anchor: the part streamed out of the package through the parser with no handlers at all.
bench::WallAndCpu BareParserPassTimed() {
    const Fixture& book = Book();
    std::vector<char> chunk(64 * 1024);
    bool parsed = true;
    bench::WallAndCpu timed = bench::WallAndCpuMilliseconds([&] {
        int error = 0;
        zip_t* zip = zip_open(book.path.c_str(), ZIP_RDONLY, &error);
        zip_file_t* file = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
        XML_Parser parser = XML_ParserCreate(nullptr);
        for (;;) {
            void* buffer = XML_GetBuffer(parser, static_cast<int>(chunk.size()));
            const zip_int64_t got = zip_fread(file, buffer, chunk.size());
            if (got < 0 || XML_ParseBuffer(parser, static_cast<int>(got), got == 0) == XML_STATUS_ERROR) {
                parsed = false;
                break;
            }
            if (got == 0) {
                break;
            }
        }
        XML_ParserFree(parser);
        zip_fclose(file);
        zip_discard(zip);
    });
    timed.wall = parsed ? timed.wall : -1;
    return timed;
}

void BM_ReadSheet60000Rows(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = ReadTimed().wall;
        if (ms < 0) {
            state.SkipWithError("unreadable");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_ReadSheet60000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareParserPass(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = BareParserPassTimed().wall;
        if (ms < 0) {
            state.SkipWithError("parse failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_BareParserPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportRoadReadAndPlace(benchmark::State& state) {
    const Fixture& book = Book();
    for (auto _ : state) {
        const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(book.path);
        if (!workbook.read.ok || !workbook.placed) {
            state.SkipWithError("unreadable");
            return;
        }
        benchmark::DoNotOptimize(workbook);
    }
}
BENCHMARK(BM_ImportRoadReadAndPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

std::uint64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoull(line.substr(std::string(field).size()));
        }
    }
    return 0;
}

// The peak of one run of the work: the process's high-water mark set back to what it holds now, then the work; below
// zero when the work failed. What an earlier run freed goes back to the system first: the work would find it in the
// heap and seem to cost less.
template <class Work>
double PeakMiB(Work&& work) {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = StatusKiB("VmRSS:");
    if (!work()) {
        return -1;
    }
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

// The reader's own peak.
double ReaderPeakMiB() {
    return PeakMiB([] {
        office::XlsxReader reader;
        office::Sheet sheet;
        const bool read = reader.Open(Book().path).ok && reader.ReadSheet(0, sheet).ok;
        benchmark::DoNotOptimize(sheet);
        return read;
    });
}

// The import road's: the sheet chosen and read, its rows placed, as the person import takes a workbook.
double ImportRoadPeakMiB() {
    return PeakMiB([] {
        const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(Book().path);
        benchmark::DoNotOptimize(workbook);
        return workbook.read.ok && workbook.placed;
    });
}

// The machine's load over the last minute, as the figures met it.
double LoadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

constexpr double kTargetRatio = 2.0;
constexpr int kRounds = 7;

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const double peak = ReaderPeakMiB();
    const double importPeak = ImportRoadPeakMiB();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The reader and the bare pass in turns, so that on a shared machine both meet the same load; the CPU
    // times decide, the wall clock is shown beside them.
    double readWall = 1e300;
    double bareWall = 1e300;
    const auto [read, bare] = bench::BestInTurns(
        [&readWall] {
            const bench::WallAndCpu t = ReadTimed();
            readWall = t.wall < 0 ? -1 : std::min(readWall, t.wall);
            return t.cpu;
        },
        [&bareWall] {
            const bench::WallAndCpu t = BareParserPassTimed();
            bareWall = t.wall < 0 ? -1 : std::min(bareWall, t.wall);
            return t.cpu;
        },
        kRounds);
    const double ratio = read / bare;
    const bool done = readWall > 0 && bareWall > 0;
    const double text = static_cast<double>(Book().cellText) / (1024.0 * 1024.0);
    const double peakTarget = 3 * text + 64;
    std::printf("Reading a sheet of %d rows and %d columns: %.0f ms of CPU, bare parser pass %.0f ms, ratio %.2f "
                "(target at most %.0f): %s; wall clock %.0f and %.0f ms, ratio %.2f; best of %d in turns, load "
                "average %.1f\n",
                kRows, kColumns, read, bare, ratio, kTargetRatio, done && ratio <= kTargetRatio ? "met" : "MISSED",
                readWall, bareWall, readWall / bareWall, kRounds, LoadAverage());
    std::printf("Workbook reader: peak %.1f MiB, cell text %.1f MiB (target under %.1f MiB): %s\n", peak, text,
                peakTarget, peak >= 0 && peak < peakTarget ? "met" : "MISSED");
    // The import reads the same sheet through the same reader, and no workbook may cost it more.
    std::printf("Import road (the sheet read, its rows placed): peak %.1f MiB (target under %.1f MiB): %s\n",
                importPeak, peakTarget, importPeak >= 0 && importPeak < peakTarget ? "met" : "MISSED");
    std::filesystem::remove(Book().path);
    return 0;
}
