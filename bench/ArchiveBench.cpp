// A record stored with a 10 MB attachment through the record store and the attachment read back as its
// viewer reads it, against SQLite writing the same two rows in one transaction and reading the blob back,
// and the full-text search list against a bare substring scan, in the same run. Each side of the record store
// opens a fresh copy of the staged database: ours through the connection the program opens on its own database
// (held by this process alone), SQLite's with the same locking, journal and disk-wait settings, checked before
// the ratio is taken. The two sides are timed in turns, so that a shared disk's slow moments meet both alike,
// and the ratio printed is the same whether the benchmark loops ran before or not (target: at most 1.5 times).
#include "bench/BenchSetup.h"
#include "archive/search/SearchList.h"
#include "archive/store/BlobStore.h"
#include "bench/BenchTiming.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "forms/store/ArchiveStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlobBytes = 10u << 20;
constexpr std::size_t kDocumentBytes = 32u << 10;
constexpr int kSearchRows = 10000;
constexpr double kBlobTargetRatio = 1.5;
// Round trips of each side in the ratio, taken in turns.
constexpr int kBlobRounds = 20;
// Buffers up to this size come from the C library's heap, and freed ones stay there.
constexpr int kHeldBufferBytes = 64 << 20;
constexpr const char* kDate = "2024-03-01";
// The bench's own person: its rows are taken away after each round trip, the search rows stay.
constexpr const char* kPerson = "R";

void WritePattern(const fs::path& file, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("velm_archive_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        fs::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", path / "db.db", fs::copy_options::overwrite_existing);
        WritePattern(path / "page.jpg", kBlobBytes);
        WritePattern(path / "record.dat", kDocumentBytes);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

Folder& Files() {
    static Folder folder;
    return folder;
}

// A copy of the staged database made for one side: each side starts from the same file, whatever the other
// side or the benchmark loops left in theirs.
std::string FreshDatabase(const char* name) {
    const fs::path file = Files().path / name;
    fs::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", file, fs::copy_options::overwrite_existing);
    return file.string();
}

// The file in one read into a buffer of its size.
std::string ReadWhole(const fs::path& file) {
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_archive: %s\n", why.c_str());
    std::exit(1);
}

// The record a clerk stores: its row in AD02 with the document, its attachment cell's file in AD03.
forms::ArchiveRecord Record(const std::string& wid) {
    forms::ArchiveRecord record;
    record.rid = kPerson;
    record.wjm = "个人有关事项报告表";
    record.nr = "领导干部个人有关事项报告表";
    record.lrr = "admin";
    record.qsrq = kDate;
    record.zzrq = kDate;
    record.zt = "0";
    record.lx = "1";
    record.wid = wid;
    record.tid = "T";
    record.tcrc = "1234ABCD";
    record.wcrc = "89ABCDEF";
    record.nf = "2024";
    return record;
}

forms::AttachmentFile Attachment(const std::string& id) {
    return {
        "P",    id, "page.jpg", "", "admin", std::to_string(kBlobBytes), kDate, (Files().path / "page.jpg").string(),
        nullptr};
}

// How a connection waits for the disk: its locking mode, journal mode and synchronous level.
std::string DurabilityOf(const std::function<std::string(const char*)>& pragma) {
    return "locking_mode=" + pragma("PRAGMA locking_mode") + " journal_mode=" + pragma("PRAGMA journal_mode") +
           " synchronous=" + pragma("PRAGMA synchronous");
}

// Our record store of one record with the attachment, and the attachment read back; a failed store or a
// wrong read ends the benchmark.
class OurRecords {
public:
    // As the program opens its own database.
    OurRecords() {
        if (!m_db.Connect(kDbAccessOdbc, FreshDatabase("ours.db"), "", "Admin",
                          crypto::BuiltInSecret(crypto::Secret::DatabasePassword))) {
            Fail("cannot open the database: " + m_db.m_strError);
        }
    }
    ~OurRecords() {
        Clear();
        m_db.Close();
    }
    void RoundTrip() {
        const std::string n = std::to_string(++m_n);
        forms::RecordExtras extras;
        extras.files.push_back(Attachment("B" + n));
        const forms::StoreOutcome outcome = forms::StoreArchiveRow(m_db, Record("W" + n), m_document, extras);
        if (!outcome.Stored()) {
            Fail("the store failed: " + outcome.error);
        }
        // As the attachment viewer fetches it.
        const std::optional<archive::StoredFile> back = archive::ReadStoredFile(m_db, "B" + n);
        if (!back) {
            Fail("the attachment's row was not found: " + m_db.m_strError);
        }
        if (back->data.AsBytes().size() != kBlobBytes) {
            Fail("the attachment did not come back whole");
        }
        benchmark::DoNotOptimize(back);
    }
    std::string Durability() {
        return DurabilityOf([this](const char* pragma) { return m_db.QueryValue(pragma); });
    }
    // Takes the rows away again, so that every round trip finds the same file.
    void Clear() {
        bench::Require(m_db.Execute(std::string("delete from ad03 where rid='") + kPerson + "'"));
        bench::Require(m_db.Execute(std::string("delete from ad02 where rid='") + kPerson + "'"));
    }

private:
    CAdoDatabase m_db;
    std::string m_document = (Files().path / "record.dat").string();
    int m_n = 0;
};

// SQLite itself: both files read, the old row deleted and the record's row and the attachment's row with
// their blobs inserted in one transaction, and the attachment read back.
class SqliteRecords {
public:
    // Locked, journalled and waiting for the disk as the program's own connection.
    SqliteRecords() {
        sqlite3_open(FreshDatabase("anchor.db").c_str(), &m_db);
        sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL",
                     nullptr, nullptr, nullptr);
    }
    ~SqliteRecords() {
        Clear();
        sqlite3_close(m_db);
    }
    void RoundTrip() {
        const std::string document = ReadWhole(Files().path / "record.dat");
        const std::string bytes = ReadWhole(Files().path / "page.jpg");
        const std::string n = std::to_string(++m_n);
        const forms::ArchiveRecord record = Record("S" + n);
        const forms::AttachmentFile file = Attachment("S" + n);
        sqlite3_exec(m_db, "begin", nullptr, nullptr, nullptr);
        bool stored = Run("delete from ad02 where wid=?", {record.wid}, nullptr);
        std::string columns = "sj";
        std::string marks = "?";
        std::vector<std::string> values;
        for (const auto& [column, value] : record.Columns()) {
            columns += "," + std::string(column);
            marks += ",?";
            values.push_back(*value);
        }
        stored = stored && Run("insert into ad02 (" + columns + ") values (" + marks + ")", values, &document);
        stored = stored && Run("insert into ad03 (sj,rid,wid,pid,id,wjm,bz,lrr,wjdx,rq) values (?,?,?,?,?,?,?,?,?,?)",
                               {record.rid, record.wid, file.parentId, file.fileId, file.fileName, file.remark,
                                file.creator, file.size, file.date},
                               &bytes);
        if (!stored || sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(std::string("the anchor's insert failed: ") + sqlite3_errmsg(m_db));
        }
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(m_db, "select sj,wjm from ad03 where id=?", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, file.fileId.c_str(), -1, SQLITE_TRANSIENT);
        std::string back;
        if (sqlite3_step(select) == SQLITE_ROW) {
            back.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
        if (back.size() != kBlobBytes) {
            Fail("the anchor's blob did not come back whole");
        }
        benchmark::DoNotOptimize(back);
    }
    void Clear() {
        Run("delete from ad03 where rid=?", {kPerson}, nullptr);
        Run("delete from ad02 where rid=?", {kPerson}, nullptr);
    }
    std::string Durability() {
        return DurabilityOf([this](const char* pragma) {
            sqlite3_stmt* statement = nullptr;
            std::string value;
            if (sqlite3_prepare_v2(m_db, pragma, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
            sqlite3_finalize(statement);
            return value;
        });
    }

private:
    // One statement with its texts bound in order after the blob, when there is one.
    bool Run(const std::string& sql, const std::vector<std::string>& texts, const std::string* blob) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return false;
        }
        int index = 1;
        if (blob != nullptr) {
            sqlite3_bind_blob(statement, index++, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
        }
        for (const std::string& text : texts) {
            sqlite3_bind_text(statement, index++, text.c_str(), -1, SQLITE_STATIC);
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }
    sqlite3* m_db = nullptr;
    int m_n = 0;
};

void BM_RecordStoreRoundTrip(benchmark::State& state) {
    OurRecords ours;
    for (auto _ : state) {
        ours.RoundTrip();
        state.PauseTiming();
        ours.Clear();
        state.ResumeTiming();
    }
}

void BM_SqliteOneTransactionRoundTrip(benchmark::State& state) {
    SqliteRecords anchor;
    for (auto _ : state) {
        anchor.RoundTrip();
        state.PauseTiming();
        anchor.Clear();
        state.ResumeTiming();
    }
}

// One round trip of the side in milliseconds; its rows are taken away again untimed.
template <class Side>
double RoundTripMs(Side& side) {
    const double ms = bench::Milliseconds([&side] { side.RoundTrip(); });
    side.Clear();
    return ms;
}

void PrintBlobRatio() {
    OurRecords ours;
    SqliteRecords anchor;
    // A ratio between connections that wait for the disk differently measures the settings, not the store.
    const std::string durability = ours.Durability();
    if (durability != anchor.Durability()) {
        Fail("the anchor's connection is not set as ours: ours " + durability + ", SQLite " + anchor.Durability());
    }
    // The files and the database in the page cache, the database at the size every later round trip finds.
    RoundTripMs(ours);
    RoundTripMs(anchor);
    const auto [oursMs, anchorMs] = bench::BestInTurns([&ours] { return RoundTripMs(ours); },
                                                       [&anchor] { return RoundTripMs(anchor); }, kBlobRounds);
    std::printf("10 MB attachment stored and read back: ours %.1f ms, SQLite in one transaction %.1f ms, ratio %.2f "
                "(target at most %.1f; both %s): %s\n",
                oursMs, anchorMs, oursMs / anchorMs, kBlobTargetRatio, durability.c_str(),
                oursMs / anchorMs <= kBlobTargetRatio ? "met" : "MISSED");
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
    bench::Require(db.Connect(kDbJet, (Files().path / "db.db").string(), "", "Admin", ""));
    std::vector<archive::SearchResult> results;
    for (auto _ : state) {
        [[maybe_unused]] const bool read =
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

BENCHMARK(BM_RecordStoreRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteOneTransactionRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInstrScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Each round trip takes buffers of 10 MB on both sides. Whether the C library hands them out of its heap or
    // as fresh pages from the kernel depends on its moving thresholds, and a round trip on fresh pages spends
    // most of its time in page faults (about 5,000 of them, costly on a virtual machine): the ratio would then
    // tell which side met which state. With the thresholds held, both sides keep reusing their warm buffers.
    mallopt(M_MMAP_THRESHOLD, kHeldBufferBytes);
    mallopt(M_TRIM_THRESHOLD, kHeldBufferBytes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintBlobRatio();
    return 0;
}
