// Data files against SQLite itself, in the same run, on a system database of 10,000 persons and 100 MB of
// archive documents (10,000 records of 10 KB):
//   backup (the data-file export of every row, wrapped in the whole-file cipher and put in place) against
//   sqlite3_backup into a new file plus the bare whole-file cipher over that file: target at most 2x; the
//   growth of the peak memory of each is printed;
//   export and import (restore) of the rows against a bare INSERT ... SELECT between attached SQLite
//   files (the export into the empty data file, the import into the system database after deleting its
//   rows): target at most 3x. Each side runs in turn with its anchor.
#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"
#include "resources/DataFileImage.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

namespace {

constexpr int kPersons = 10000;
constexpr int kRecords = 10000;
constexpr int kDocumentBytes = 10 * 1024;
constexpr int kRounds = 3;

void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "");
        std::abort();
    }
}

struct Fixture {
    std::string dir;
    std::string system; // the system database, kept as made
    std::string work;   // a copy that the import replaces

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-bench-exchange-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        system = dir + "/system.db";
        work = dir + "/work.db";
        std::string error;
        if (!schema::CreateEmptyDatabase(system, "bench", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        sqlite3* db = nullptr;
        sqlite3_open(system.c_str(), &db);
        Exec(db, "begin");
        Exec(db, "insert into AD01 (ID,PID,MC,LX,XH) values ('U','','单位',0,1)");
        Exec(db, "insert into AD01 (ID,PID,MC,LX,XH,XB,ZT,CSRQ,XL,ZZMM,MZ,ZJ,DW,ZW,SFZ) with recursive n(x) as "
                 "(select 1 union all select x+1 from n where x<" +
                     std::to_string(kPersons) +
                     ") select 'P'||x,'U','人员'||x,1,x,'男','在职','1970.01','大学','中共党员','汉族','正科级',"
                     "'单位','科长',printf('110101197001%06d',x) from n");
        Exec(db, "insert into AD02 (WID,RID,WJM,NF,SBZT,QSRQ,LX,SJ) with recursive n(x) as (select 1 union all "
                 "select x+1 from n where x<" +
                     std::to_string(kRecords) + ") select 'W'||x,'P'||x,'记录'||x,2020,0,'2020-03-04',3,randomblob(" +
                     std::to_string(kDocumentBytes) + ") from n");
        Exec(db, "commit");
        sqlite3_close(db);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& F() {
    static Fixture f;
    return f;
}

CAdoDatabase& Open(CAdoDatabase& db, const std::string& path) {
    if (!admin::ConnectDataFile(db, path)) {
        std::fprintf(stderr, "%s\n", db.m_strError.c_str());
        std::abort();
    }
    return db;
}

void Check(const std::string& error) {
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

// --- ours ---

void Backup(const std::string& target) {
    CAdoDatabase db;
    admin::DataFileWriter writer(target);
    if (!writer.Create()) {
        std::abort();
    }
    Check(admin::ExportDataFile(Open(db, F().system), writer, {}, nullptr, ""));
}

void Restore(const std::string& backup) {
    CAdoDatabase db;
    Check(admin::ImportDataFile(Open(db, F().work), admin::ImportMode::Restore, backup, "", nullptr, nullptr));
}

// --- the anchors ---

void SqliteBackupAndCipher(const std::string& target) {
    std::filesystem::remove(target);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    sqlite3_open(F().system.c_str(), &from);
    sqlite3_open(target.c_str(), &to);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    sqlite3_close(to);
    sqlite3_close(from);
    Check(Encrypt_FileEncrypt(target, crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
}

void BareExport(const std::string& target) {
    const std::span<const std::uint8_t> image = resources::DataFileImage();
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    sqlite3* db = nullptr;
    sqlite3_open(F().system.c_str(), &db);
    Exec(db, "attach '" + target + "' as f");
    Exec(db, "begin");
    for (const char* table : admin::kDataTables) {
        Exec(db, std::string("insert into f.") + table + " select * from main." + table);
    }
    Exec(db, "commit");
    sqlite3_close(db);
}

void BareImport(const std::string& plainBackup) {
    sqlite3* db = nullptr;
    sqlite3_open(F().work.c_str(), &db);
    Exec(db, "attach '" + plainBackup + "' as f");
    Exec(db, "begin");
    for (const char* table : admin::kDataTables) {
        Exec(db, std::string("delete from main.") + table);
        Exec(db, std::string("insert into main.") + table + " select * from f." + table);
    }
    Exec(db, "commit");
    sqlite3_close(db);
}

// The process's peak resident size since the last reset, in bytes.
double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0;
}

double CurrentResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0;
}

// How far the peak memory rises above the present while the work runs.
double PeakGrowth(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = CurrentResidentBytes();
    work();
    return PeakResidentBytes() - before;
}

struct Times {
    double wall = 1e9;
    double cpu = 1e9; // of the whole process: a fairer measure on a busy machine
};

Times Measure(const std::function<void()>& work) {
    timespec cpuStart{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    const auto start = std::chrono::steady_clock::now();
    work();
    timespec cpuEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    Times t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) * 1e-9;
    return t;
}

// The best of kRounds runs of each of two works, one of each in turn after one run of each that is not
// counted, each run after prepare: on a shared machine both sides meet the same load.
std::pair<Times, Times> BestInTurns(const std::function<void()>& prepare, const std::function<void()>& first,
                                    const std::function<void()>& second) {
    std::pair<Times, Times> best;
    const auto keep = [](Times& kept, const Times& t) {
        kept.wall = std::min(kept.wall, t.wall);
        kept.cpu = std::min(kept.cpu, t.cpu);
    };
    for (int i = 0; i <= kRounds; ++i) {
        prepare();
        const Times one = Measure(first);
        prepare();
        const Times other = Measure(second);
        if (i > 0) {
            keep(best.first, one);
            keep(best.second, other);
        }
    }
    return best;
}

void Print(const char* what, const char* anchor, const Times& ours, const Times& theirs, double target) {
    std::printf("%s: ours %.0f ms (cpu %.0f ms), %s %.0f ms (cpu %.0f ms), ratio %.2fx (cpu %.2fx; target %.0fx): %s\n",
                what, ours.wall * 1e3, ours.cpu * 1e3, anchor, theirs.wall * 1e3, theirs.cpu * 1e3,
                ours.wall / theirs.wall, ours.cpu / theirs.cpu, target,
                ours.wall / theirs.wall <= target ? "met" : "MISSED");
}

void Nothing() {}

void ResetWork() {
    std::filesystem::copy_file(F().system, F().work, std::filesystem::copy_options::overwrite_existing);
}

void BM_Backup(benchmark::State& state) {
    for (auto _ : state) {
        Backup(F().dir + "/bm.bak");
    }
}
void BM_SqliteBackupAndCipher(benchmark::State& state) {
    for (auto _ : state) {
        SqliteBackupAndCipher(F().dir + "/bm-anchor.bak");
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SqliteBackupAndCipher)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::string backup = F().dir + "/ours.bak";
    const std::string anchor = F().dir + "/anchor.bak";
    const std::string plain = F().dir + "/plain.bak";
    const std::string bare = F().dir + "/bare.db";

    const auto [ours, sqlite] = BestInTurns(
        Nothing, [&] { Backup(backup); }, [&] { SqliteBackupAndCipher(anchor); });
    const double oursPeak = PeakGrowth([&] { Backup(backup); });
    const double sqlitePeak = PeakGrowth([&] { SqliteBackupAndCipher(anchor); });
    std::printf("%d persons, %d records with %d MB of documents\n", kPersons, kRecords,
                kRecords * kDocumentBytes >> 20);
    Print("Backup", "sqlite3_backup + whole-file cipher", ours, sqlite, 2);
    std::printf("Backup peak memory grew %.1f MB (ours), %.1f MB (anchor)\n", oursPeak / (1 << 20),
                sqlitePeak / (1 << 20));

    const auto [exported, bareExport] = BestInTurns(
        Nothing, [&] { Backup(backup); }, [&] { BareExport(bare); });
    Print("Export (the backup)", "bare INSERT ... SELECT", exported, bareExport, 3);

    std::filesystem::copy_file(backup, plain, std::filesystem::copy_options::overwrite_existing);
    Check(Encrypt_FileDecrypt(plain, crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
    const auto [restore, bareImport] = BestInTurns(
        ResetWork, [&] { Restore(backup); }, [&] { BareImport(plain); });
    const double restorePeak = PeakGrowth([&] { Restore(backup); });
    Print("Import (restore)", "bare DELETE + INSERT ... SELECT", restore, bareImport, 3);
    std::printf("Import peak memory grew %.1f MB\n", restorePeak / (1 << 20));
    benchmark::Shutdown();
    return 0;
}
