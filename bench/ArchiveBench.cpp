// The archive blob store against SQLite writing the same row and blob in one transaction and reading it
// back, and the full-text search list against a bare substring scan, on the same database file in the
// same run. Prints the ratio of the blob store (target: at most 1.5 times), also when no benchmark is
// selected.
#include "archive/search/SearchList.h"
#include "archive/store/BlobStore.h"
#include "common/db/CAdoDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlobBytes = 10u << 20;
constexpr int kSearchRows = 10000;
constexpr double kBlobTargetRatio = 1.5;
constexpr const char* kDate = "2024-03-01";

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

// The file in one read into a buffer of its size.
std::string ReadWhole(const fs::path& file) {
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Our store of one attachment and its read back; a failed store or a wrong read ends the benchmark.
class OurBlobs {
public:
    OurBlobs() {
        if (!m_db.Connect(kDbJet, (Files().path / "db.db").string(), "", "Admin", "")) {
            Fail("cannot open the database: " + m_db.m_strError);
        }
    }
    ~OurBlobs() {
        m_db.Execute("delete from ad03");
        m_db.Close();
    }
    void RoundTrip() {
        const std::string id = "B" + std::to_string(++m_n);
        std::string error;
        const archive::AttachmentRow row{"R", "W", "P", id, "page.jpg", "", "admin", "10485760", kDate, m_file};
        if (!archive::StoreAttachmentFile(m_db, row, 64u << 20, error)) {
            Fail("the store failed: " + error);
        }
        const std::optional<std::string> back = archive::ReadImageBlob(m_db, id);
        if (!back || back->size() != kBlobBytes) {
            Fail("the blob did not come back whole");
        }
        benchmark::DoNotOptimize(back);
    }
    // Takes the rows away again, so that every round trip finds the same file.
    void Clear() { m_db.Execute("delete from ad03"); }

private:
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "bench_archive: %s\n", why.c_str());
        std::exit(1);
    }
    CAdoDatabase m_db;
    std::string m_file = (Files().path / "page.jpg").string();
    int m_n = 0;
};

// SQLite itself: the file read, the same row with its blob inserted in one transaction, and read back.
class SqliteBlobs {
public:
    // Locked as our connections lock a file of the Access kind.
    SqliteBlobs() {
        sqlite3_open((Files().path / "db.db").c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~SqliteBlobs() {
        sqlite3_exec(m_db, "delete from ad03", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    void RoundTrip() {
        const std::string bytes = ReadWhole(Files().path / "page.jpg");
        const std::string id = "S" + std::to_string(++m_n);
        sqlite3_exec(m_db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_db,
                           "insert into ad03 (rid,wid,pid,id,wjm,bz,lrr,wjdx,rq,sj) "
                           "values ('R','W','P',?,'page.jpg','','admin','10485760',?,?)",
                           -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, kDate, -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_finalize(insert);
        if (!inserted || sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench_archive: the anchor's insert failed: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(m_db, "select sj from ad03 where id=?", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        std::string back;
        if (sqlite3_step(select) == SQLITE_ROW) {
            back.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
        if (back.size() != kBlobBytes) {
            std::fprintf(stderr, "bench_archive: the anchor's blob did not come back whole\n");
            std::exit(1);
        }
        benchmark::DoNotOptimize(back);
    }
    void Clear() { sqlite3_exec(m_db, "delete from ad03", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
    int m_n = 0;
};

void BM_BlobStoreRoundTrip(benchmark::State& state) {
    OurBlobs ours;
    for (auto _ : state) {
        ours.RoundTrip();
        state.PauseTiming();
        ours.Clear();
        state.ResumeTiming();
    }
}

void BM_SqliteOneTransactionRoundTrip(benchmark::State& state) {
    SqliteBlobs anchor;
    for (auto _ : state) {
        anchor.RoundTrip();
        state.PauseTiming();
        anchor.Clear();
        state.ResumeTiming();
    }
}

// The best of several round trips, each side on its own connection in turn (ours holds the file
// exclusively while it is open).
template <class Side>
double BestMs(int rounds) {
    Side side;
    side.RoundTrip(); // the file and the database in the page cache
    side.Clear();
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        side.RoundTrip();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        side.Clear();
    }
    return best;
}

void PrintBlobRatio() {
    double ours = 1e300;
    double anchor = 1e300;
    // Short turns, one side after the other, so that both meet the same moments of a shared disk.
    for (int i = 0; i < 15; ++i) {
        ours = std::min(ours, BestMs<OurBlobs>(2));
        anchor = std::min(anchor, BestMs<SqliteBlobs>(2));
    }
    std::printf("10 MB attachment stored and read back: ours %.1f ms, SQLite in one transaction %.1f ms, ratio %.2f "
                "(target at most %.1f): %s\n",
                ours, anchor, ours / anchor, kBlobTargetRatio, ours / anchor <= kBlobTargetRatio ? "met" : "MISSED");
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
BENCHMARK(BM_SqliteOneTransactionRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInstrScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintBlobRatio();
    return 0;
}
