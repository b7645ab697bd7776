// The archive blob store against SQLite's own incremental blob I/O, and the full-text search list
// against a bare substring scan, on the same database file in the same run.
#include "archive/search/SearchList.h"
#include "archive/store/BlobStore.h"
#include "common/db/CAdoDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlobBytes = 10u << 20;
constexpr int kSearchRows = 10000;

struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("velm_archive_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        fs::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", path / "db.db", fs::copy_options::overwrite_existing);
        std::string bytes(kBlobBytes, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 131 % 251);
        }
        std::ofstream(path / "page.jpg", std::ios::binary) << bytes;
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

Folder& Files() {
    static Folder folder;
    return folder;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_BlobStoreRoundTrip(benchmark::State& state) {
    CAdoDatabase db;
    db.Connect(kDbJet, (Files().path / "db.db").string(), "", "Admin", "");
    const std::string file = (Files().path / "page.jpg").string();
    std::string error;
    int n = 0;
    for (auto _ : state) {
        const std::string id = "B" + std::to_string(++n);
        archive::StoreAttachmentFile(db, {"R", "W", "P", id, "page.jpg", "", "", "", "", file}, 64u << 20, error);
        benchmark::DoNotOptimize(archive::ReadImageBlob(db, id));
    }
    db.Execute("delete from ad03");
}

void BM_SqliteIncrementalBlobRoundTrip(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((Files().path / "db.db").c_str(), &db);
    int n = 0;
    for (auto _ : state) {
        const std::string bytes = ReadWhole(Files().path / "page.jpg");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into ad03 (id, sj) values (?, zeroblob(?))", -1, &insert, nullptr);
        const std::string id = "S" + std::to_string(++n);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, static_cast<int>(bytes.size()));
        sqlite3_step(insert);
        sqlite3_finalize(insert);
        const sqlite3_int64 row = sqlite3_last_insert_rowid(db);
        sqlite3_blob* blob = nullptr;
        sqlite3_blob_open(db, "main", "ad03", "sj", row, 1, &blob);
        sqlite3_blob_write(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
        sqlite3_blob_close(blob);
        sqlite3_blob_open(db, "main", "ad03", "sj", row, 0, &blob);
        std::string back(static_cast<std::size_t>(sqlite3_blob_bytes(blob)), '\0');
        sqlite3_blob_read(blob, back.data(), static_cast<int>(back.size()), 0);
        sqlite3_blob_close(blob);
        benchmark::DoNotOptimize(back);
    }
    sqlite3_exec(db, "delete from ad03", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Ten thousand records of about 2 KB of Chinese text; one in fifty holds the word.
void SeedSearchRows() {
    static bool seeded = false;
    if (seeded) {
        return;
    }
    seeded = true;
    sqlite3* db = nullptr;
    sqlite3_open((Files().path / "db.db").c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "insert into ad01 (id, mc, lx) values ('P1', '张三', 1)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into ad02 (wid, rid, wjm, qsrq, nr) values (?, 'P1', '表', '2024-01-01', ?)", -1,
                       &insert, nullptr);
    const std::string filler = "领导干部个人有关事项报告表填写说明与工作安排";
    for (int i = 0; i < kSearchRows; ++i) {
        std::string text;
        while (text.size() < 2048) {
            text += filler;
        }
        if (i % 50 == 0) {
            text += "廉政";
        }
        const std::string wid = "W" + std::to_string(i);
        sqlite3_bind_text(insert, 1, wid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_SearchList(benchmark::State& state) {
    SeedSearchRows();
    CAdoDatabase db;
    db.Connect(kDbJet, (Files().path / "db.db").string(), "", "Admin", "");
    std::vector<archive::SearchResult> results;
    for (auto _ : state) {
        archive::LoadResults(db, archive::ListMode::Search, "廉政", "", false, results);
        benchmark::DoNotOptimize(results);
    }
    state.counters["hits"] = static_cast<double>(results.size());
}

void BM_SqliteInstrScan(benchmark::State& state) {
    SeedSearchRows();
    sqlite3* db = nullptr;
    sqlite3_open((Files().path / "db.db").c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "select b.MC, a.WJM,a.WID,a.RID,a.qsrq,a.zzrq,a.bz,a.zt,a.lx,a.nr FROM AD02 a INNER JOIN AD01 b "
                       "ON a.RID = b.ID WHERE instr(a.nr, ?) > 0 order by a.qsrq desc",
                       -1, &query, nullptr);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_bind_text(query, 1, "廉政", -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 9));
            ++rows;
        }
        sqlite3_reset(query);
    }
    state.counters["hits"] = rows;
    sqlite3_finalize(query);
    sqlite3_close(db);
}

BENCHMARK(BM_BlobStoreRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteIncrementalBlobRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInstrScan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
