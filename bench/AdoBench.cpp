// The recordset against SQLite itself, in the same run: opening a recordset on 100,000 rows against a
// bare sqlite3_step loop over the same query, and a 10 MB blob written and read through a recordset
// against SQLite's incremental blob I/O. Prints the ratios, each pair timed in turns (targets: at most 2x and 1.5x).
// Then, in a fresh process of its own, the peak memory of opening a static recordset on 50 rows of 10 MB blobs and
// reading one of them (target: under about three blobs, as the blobs stay in the file until asked for).
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "platform/ado/Ado.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

constexpr int kRows = 100000;
constexpr std::size_t kBlobSize = 10u << 20;
const char* const kQuery = "select * from t";

// One database file in a fresh temporary directory, opened twice: conn goes through the recordset
// layer and raw straight to SQLite, so both sides of each comparison work on the same tables.
// Table t holds the kRows rows to scan, and table b takes the single blob that each blob run
// deletes and writes anew.
struct Fixture {
    std::string dir;
    std::string path;
    ado::ConnectionPtr conn;
    sqlite3* raw = nullptr;
    ado::Bytes blob;

    Fixture() {
        // mkdtemp replaces the six X's in place, so after the call pattern holds the directory's
        // real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        path = dir + "/bench.db";
        bench::Require(ado::Connection::CreateDatabaseFile(path));
        conn = ado::Connection::Create();
        bench::Require(conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path));
        bench::Require(conn->Execute("create table t (id int, mc varchar(40), je double, rq date, bz varchar(100))"));
        bench::Require(conn->Execute("create table b (id int, sj image)"));
        // The recursive query counts x from 1 while x is below kRows, which gives exactly kRows
        // rows in one statement; x = 2 becomes (2, 'name 2', 3.0, '2013-09-13', 'remark of row
        // 2').
        bench::Require(conn->Execute(
            "insert into t with recursive n(x) as (select 1 union all select x+1 from n where x<" +
            std::to_string(kRows) + ") select x, 'name ' || x, x * 1.5, '2013-09-13', 'remark of row ' || x from n"));
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        blob.resize(kBlobSize);
        for (std::size_t i = 0; i < blob.size(); ++i) {
            // The cast keeps the low byte: i = 9 gives 279, stored as 23.
            blob[i] = static_cast<std::uint8_t>(i * 31);
        }
    }
    ~Fixture() {
        // Both connections are closed before the directory with their file is removed.
        sqlite3_close(raw);
        conn->Close();
        std::filesystem::remove_all(dir);
    }
};

// Built at the first call and kept until the process exits. The child process that measures the
// blob peak never calls it, so it makes no tables of its own.
Fixture& F() {
    static Fixture f;
    return f;
}

void OpenRecordset() {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    bench::Require(rs->Open(kQuery, F().conn));
    benchmark::DoNotOptimize(rs->GetRecordCount());
}

// Fetches every column of every row by its stored type and folds a little of each value into a
// sum. The sum means nothing; it is there so that the compiler cannot drop the reads.
void BareStepLoop() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(F().raw, kQuery, -1, &stmt, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, i) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(stmt, i) > 0;
                break;
            case SQLITE_TEXT:
                // The text's length plus the lowest bit of its first character: 'name 1' adds 6 +
                // 0, since 'n' is 110. Looking at a character makes the loop touch the text itself
                // and not just its size.
                bytes +=
                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)) + (sqlite3_column_text(stmt, i)[0] & 1);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
}

void BlobThroughRecordset() {
    bench::Require(F().conn->Execute("delete from b"));
    {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The condition is never true, so the recordset opens with the table's columns but no
        // rows, ready for AddNew.
        bench::Require(rs->Open("select * from b where 1=0", F().conn));
        bench::Require(rs->AddNew());
        bench::Require(rs->PutCollect("id", 1));
        rs->GetField("sj").AppendChunk(ado::Variant(F().blob));
        bench::Require(rs->Update());
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    bench::Require(rs->Open("select sj from b where id=1", F().conn));
    ado::Field f = rs->GetField("sj");
    // Asking for the actual size fetches the whole blob in one chunk; the line below then indexes
    // its last byte, which needs all kBlobSize bytes to have come back.
    const ado::Variant v = f.GetChunk(f.GetActualSize());
    benchmark::DoNotOptimize(v.AsBytes()[kBlobSize - 1]);
}

void BlobThroughIncrementalIo() {
    sqlite3* db = F().raw;
    sqlite3_exec(db, "delete from b", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    // Incremental I/O can overwrite a blob but not change its length, so the row is first inserted
    // with zeros at the full size.
    sqlite3_prepare_v2(db, "insert into b (id, sj) values (1, zeroblob(?))", -1, &ins, nullptr);
    sqlite3_bind_int(ins, 1, static_cast<int>(kBlobSize));
    sqlite3_step(ins);
    sqlite3_finalize(ins);
    // The blob is opened by rowid, not by the id column, so the rowid is taken right after the
    // insert, before another insert on this connection could replace it.
    const sqlite3_int64 row = sqlite3_last_insert_rowid(db);
    sqlite3_blob* handle = nullptr;
    // The flag before the handle is 1 to open for writing; the second open passes 0, for reading
    // only.
    sqlite3_blob_open(db, "main", "b", "sj", row, 1, &handle);
    sqlite3_blob_write(handle, F().blob.data(), static_cast<int>(kBlobSize), 0);
    // With no transaction open, closing the writable handle commits the write, so the cost of the
    // commit falls inside the timed work.
    sqlite3_blob_close(handle);
    ado::Bytes back(kBlobSize);
    sqlite3_blob_open(db, "main", "b", "sj", row, 0, &handle);
    sqlite3_blob_read(handle, back.data(), static_cast<int>(kBlobSize), 0);
    sqlite3_blob_close(handle);
    benchmark::DoNotOptimize(back[kBlobSize - 1]);
}

void BM_RecordsetOpen(benchmark::State& state) {
    for (auto _ : state) {
        OpenRecordset();
    }
}
void BM_BareStepLoop(benchmark::State& state) {
    for (auto _ : state) {
        BareStepLoop();
    }
}
void BM_BlobRecordset(benchmark::State& state) {
    for (auto _ : state) {
        BlobThroughRecordset();
    }
}
void BM_BlobIncrementalIo(benchmark::State& state) {
    for (auto _ : state) {
        BlobThroughIncrementalIo();
    }
}

// These report their own times through the benchmark library; the ratios held against the targets
// are measured separately, by SecondsInTurns in main.
BENCHMARK(BM_RecordsetOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobRecordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobIncrementalIo)->Unit(benchmark::kMillisecond);

// The best of five runs of each of two works in turns, after one run of each to warm the page cache, in
// seconds: on a shared machine both sides meet the same load.
template <typename First, typename Second>
std::pair<double, double> SecondsInTurns(First first, Second second) {
    // If no benchmark has run yet, this call also builds the fixture, which keeps its set-up out
    // of the timed runs.
    first();
    second();
    // Wraps a work in a callable that runs it once and returns the elapsed seconds, the form
    // BestInTurns is given.
    const auto seconds = [](auto work) {
        return [work] {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    };
    return bench::BestInTurns(seconds(first), seconds(second), 5);
}

constexpr int kBlobRows = 50;
constexpr const char* kBlobPeakArgument = "--blob-peak";

// The process's peak resident size so far, in bytes.
double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the label; atof passes over the blanks and stops at the
            // unit. The kernel gives the figure in kB, so "VmHWM: 2048 kB" becomes 2,097,152
            // bytes.
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0;
}

// A file of kBlobRows rows of one 10 MB blob each, written piece by piece.
void MakeBlobFile(const std::string& path) {
    bench::Require(ado::Connection::CreateDatabaseFile(path));
    {
        ado::ConnectionPtr conn = ado::Connection::Create();
        bench::Require(conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path));
        bench::Require(conn->Execute("create table ad02 (wid varchar(40) primary key, wjm varchar(50), sj image)"));
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction around all the rows, so the file is committed once and not for every insert
    // and blob write.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    // The piece must divide kBlobSize evenly, as 1 MB does with 10 writes per blob: a last piece
    // reaching past the blob's end would be refused by SQLite, which writes nothing in that case.
    std::string piece(1 << 20, 'x');
    for (int row = 0; row < kBlobRows; ++row) {
        const std::string insert = "insert into ad02 values ('" + std::to_string(row) + "', 'archive " +
                                   std::to_string(row) + "', zeroblob(" + std::to_string(kBlobSize) + "))";
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        sqlite3_blob* blob = nullptr;
        sqlite3_blob_open(db, "main", "ad02", "sj", sqlite3_last_insert_rowid(db), 1, &blob);
        for (std::size_t at = 0; at < kBlobSize; at += piece.size()) {
            sqlite3_blob_write(blob, piece.data(), static_cast<int>(piece.size()), static_cast<int>(at));
        }
        sqlite3_blob_close(blob);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs in a process of its own: opens the rows, reads one blob, prints the growth of the peak.
int MeasureBlobPeak(const std::string& path) {
    // Taken before the database is opened, so that start-up memory is left out. The peak never
    // falls, so the difference also catches memory that was held only for a moment.
    const double before = PeakResidentBytes();
    ado::ConnectionPtr conn = ado::Connection::Create();
    bench::Require(conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path));
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // wid is text, so the order is by characters: '10' comes before '2', and the last row is '9',
    // not '49'.
    bench::Require(rs->Open("select * from ad02 order by wid", conn));
    rs->MoveLast();
    ado::Field f = rs->GetField("sj");
    const ado::Variant blob = f.GetChunk(f.GetActualSize());
    const double grown = PeakResidentBytes() - before;
    // A small peak counts for nothing if the rows or the blob did not arrive, so the row count,
    // the kind and the length are checked before the figure is printed.
    const bool whole = rs->GetRecordCount() == kBlobRows && blob.GetKind() == ado::Variant::Kind::Bytes &&
                       blob.AsBytes().size() == kBlobSize;
    std::printf("Static recordset on %d rows of 10 MB blobs, one blob read%s: peak memory grew %.1f MB, %.2f blobs "
                "(target under about 3)\n",
                kBlobRows, whole ? "" : " (FAILED to read)", grown / (1 << 20), grown / static_cast<double>(kBlobSize));
    return whole ? 0 : 1;
}

void RunBlobPeak() {
    // The child writes to the same output, so what is buffered here goes out first to keep the
    // lines in order.
    std::fflush(stdout);
    // Placed in the fixture's directory, so the fixture's destructor removes it at exit.
    const std::string path = F().dir + "/blobs.db";
    MakeBlobFile(path);
    // The link names the running executable, so the child is this same program however it was
    // started.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string argument = kBlobPeakArgument;
    // With the program name in front, the child sees argc 3, which is what main tests for; the
    // null ends the list.
    char* args[] = {self.data(), argument.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, args, environ) == 0) {
        int status = 0;
        // The child must be done with the file before this process exits and deletes it.
        waitpid(child, &status, 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the benchmark library sees the arguments: the child only measures and returns,
    // and so neither runs the benchmarks nor starts a child of its own.
    if (argc == 3 && std::strcmp(argv[1], kBlobPeakArgument) == 0) {
        return MeasureBlobPeak(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto [rs, bare] = SecondsInTurns(OpenRecordset, BareStepLoop);
    const auto [blob, incremental] = SecondsInTurns(BlobThroughRecordset, BlobThroughIncrementalIo);
    // A ratio equal to its target counts as met: 100 ms against 50 ms is 2.00x and passes. The
    // verdict changes only the printed word, not the exit code.
    auto verdict = [](double ratio, double target) { return ratio <= target ? "met" : "MISSED"; };
    std::printf("Recordset on %d rows: %.1f ms, bare sqlite3_step loop %.1f ms, ratio %.2fx (target 2x): %s\n", kRows,
                rs * 1e3, bare * 1e3, rs / bare, verdict(rs / bare, 2.0));
    std::printf("10 MB blob write and read: recordset %.1f ms, incremental blob I/O %.1f ms, ratio %.2fx (target "
                "1.5x): %s\n",
                blob * 1e3, incremental * 1e3, blob / incremental, verdict(blob / incremental, 1.5));
    RunBlobPeak();
    benchmark::Shutdown();
    return 0;
}
