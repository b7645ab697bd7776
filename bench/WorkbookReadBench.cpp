// Reading the import sheet's workbook of 60,000 persons (22 columns, written by the program's own writer)
// and placing its rows below their titles, as the import dialog's worker does; the peak resident memory
// of the process is printed after the runs.
#include "org/persons/PersonImport.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kPersons = 60000;

const std::string& WorkbookPath() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("velm_workbook_bench_" + std::to_string(getpid()) + ".xlsx"))
                .string();
        office::Rows rows = {persons::ImportColumnTitles()};
        for (int p = 0; p < kPersons; ++p) {
            office::Row row(persons::ImportColumnTitles().size());
            row[1] = "人员" + std::to_string(p);
            row[2] = "1101011963041" + std::to_string(10000 + p % 90000);
            row[3] = p % 2 == 0 ? "男" : "女";
            row[4] = "在职";
            row[5] = "1963-04-12";
            row[11] = "市纪委";
            row[12] = "科员";
            row[17] = "备注" + std::to_string(p);
            rows.push_back(std::move(row));
        }
        std::string error;
        if (!office::WriteXlsx(file, persons::kImportSheetName, rows, error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
        }
        return file;
    }();
    return path;
}

void BM_ReadAndPlace60000Rows(benchmark::State& state) {
    const std::string& path = WorkbookPath();
    for (auto _ : state) {
        office::Workbook book;
        if (!office::ReadXlsxFile(path, book).ok) {
            state.SkipWithError("unreadable");
            return;
        }
        const auto placed = persons::PlaceImportRows(*book.At(1));
        benchmark::DoNotOptimize(placed);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ReadAndPlace60000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(WorkbookPath());
    return 0;
}
