// Refreshing the statistics tables from 1,000 and from 8,000 stored forms, against reading the same documents out of
// AD02 with bare sqlite3, FormDocument::Read of each, and bare sqlite3 inserts of the same statistics rows
// in one transaction. Both sides read every form with the program's own reader, which is most of the
// anchor's time; so the reader's time is measured in each side's run and the ratio that counts is that of the
// work the two sides do not share (target: at most 1.5 times as long).
// Each side is judged on CPU time, the two run in turns and the best of each counts: the refresh's is that of
// every thread of the process while it runs (its worker and the window thread that shows its bar), the anchor's
// that of the one thread it runs on; each reader's is summed over the documents on the thread that reads them
// (the refresh's through the watch the dialog gives its reading session). On a shared machine the wall clock
// also counts the waits for a core, which the difference of two sides' times magnifies; the wall-clock times and
// the ratio of the wholes are printed beside it. Both files are read into the system's cache the same way before
// the turns. Prints a ratio line for each size whatever the arguments (a number as the first argument sets the turns,
// 7 unless given; a second sets one number of forms in place of the two).
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "app/forms/CReportView.h"
#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/shell/CVELMApp.h"
#include "common/crypto/BuiltInSecrets.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/schema/EmptyDatabase.h"
#include "platform/gdi/FontMap.h"
#include "platform/ui/core/MessageBox.h"

#include <QApplication>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFormCounts[] = {1000, 8000};
int g_forms = kFormCounts[0];
constexpr double kTargetRatio = 1.5;

std::filesystem::path g_folder;
std::string g_document;
std::unique_ptr<CVELMApp> g_app;

// Lets the system's cache hold the file as a read of it fills the cache. A file written a page at a time is held
// in small pieces, which take longer to read a page at a time than the large ones of a copy; the two sides read
// their files alike only once both were let go of and read again.
void CacheByReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    bench::Require(fd >= 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// The program's database opened as the program opens its own: held by this process, further connections of it
// reading beside (each read takes and gives back its lock in memory, not from the file system).
bool OpenAsTheProgram(const std::string& file) {
    return g_app->m_adoDatabase.Connect(kDbAccessOdbc, file, "", "Admin",
                                        crypto::BuiltInSecret(crypto::Secret::DatabasePassword));
}

// A main volume whose awards block holds one filled row, stored as g_forms records.
void PrepareDatabase() {
    char pattern[] = "/tmp/velm-bench-refresh-XXXXXX";
    g_folder = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", g_folder.c_str(), 1);
    const std::string file = (g_folder / "db.db").string();
    std::string error;
    schema::CreateEmptyDatabase(file, "x", error);
    g_app = std::make_unique<CVELMApp>();
    bench::Require(OpenAsTheProgram(file));
    g_app->m_pDataAccess = &g_app->m_adoDatabase;
    {
        CReportView builder(*g_app, nullptr);
        builder.OnInitialUpdate();
        builder.BuildTemplateByTitle(templates::kMainVolumeName);
        std::function<void(forms::CObjLayer&)> fill = [&](forms::CObjLayer& layer) {
            for (auto& child : layer.m_childLayers) {
                fill(*child);
            }
            for (auto& cell : layer.m_cells) {
                if (cell->m_text == "获奖情况") {
                    if (auto* date = cell->m_parent->CellAt(cell->m_row + 1, cell->m_column + 1)) {
                        date->m_text = "2020";
                    }
                }
            }
        };
        for (auto& page : builder.Pages()) {
            fill(page->m_rootLayer);
        }
        forms::FormDocument::Write({}, builder.Pages(), g_document, error);
    }
    const ado::Bytes bytes(g_document.begin(), g_document.end());
    std::vector<std::string> none;
    // One transaction for them all: a commit per record waits for the disk g_forms times.
    bench::Require(g_app->m_adoDatabase.m_pConnection->BeginTrans());
    for (int i = 0; i < g_forms; ++i) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        bench::Require(g_app->m_adoDatabase.OpenRecordset("select * from ad02 where 1=0", rs));
        bench::Require(rs->AddNew());
        rs->GetField("sj").AppendChunk(ado::Variant(bytes));
        bench::Require(rs->PutCollect("wid", ado::Variant("W" + std::to_string(i))));
        bench::Require(rs->PutCollect("rid", ado::Variant(std::string("P1"))));
        bench::Require(rs->Update());
        rs->Close();
    }
    bench::Require(g_app->m_adoDatabase.m_pConnection->CommitTrans());
    // The anchor reads the same records from a copy: the program holds its database exclusively.
    g_app->m_adoDatabase.Close();
    std::filesystem::copy_file(file, g_folder / "source.db");
    CacheByReading(file);
    CacheByReading((g_folder / "source.db").string());
    bench::Require(OpenAsTheProgram(file));
}

// One run of the refresh: its wall-clock and CPU time, and the CPU time of FormDocument::Read within it.
struct RefreshTimes {
    bench::WallAndProcessCpu whole;
    double readCpu = 0;
};

RefreshTimes Refresh() {
    CDlgBatchUpdateStat dialog(nullptr, *g_app);
    dialog.Create(nullptr);
    RefreshTimes times;
    double readStart = 0;
    // On the worker that reads the forms: its own clock.
    dialog.m_readerWatch = [&](bool reading) {
        if (reading) {
            readStart = bench::ThreadCpuNow();
        } else {
            times.readCpu += bench::ThreadCpuNow() - readStart;
        }
    };
    times.whole = bench::WallAndProcessCpuMilliseconds([&] { dialog.OnBatchUpdate(); });
    return times;
}

// One run of the anchor: its wall-clock and CPU time, and the CPU time of FormDocument::Read within it.
struct AnchorTimes {
    double wall = 0;
    double cpu = 0;
    double readCpu = 0;
};

// Reading every document out of AD02, reading it as a form and inserting the rows the refresh wrote, in
// bare sqlite3.
AnchorTimes Anchor(int rowsPerForm) {
    AnchorTimes times;
    const std::string file = (g_folder / "anchor.db").string();
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3* source = nullptr;
    sqlite3_open_v2((g_folder / "source.db").c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db,
                 "create table LSB_HJQK (LSID text primary key, RID text, WID text, SJ text, HJMC text, HJYY text, "
                 "JLJG text, WH text)",
                 nullptr, nullptr, nullptr);
    const bench::WallAndCpu whole = bench::WallAndCpuMilliseconds([&] {
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into LSB_HJQK values (?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        sqlite3_stmt* documents = nullptr;
        sqlite3_prepare_v2(source, "select rid,wid,sj from ad02", -1, &documents, nullptr);
        for (int i = 0; sqlite3_step(documents) == SQLITE_ROW; ++i) {
            const std::string_view document(static_cast<const char*>(sqlite3_column_blob(documents, 2)),
                                            static_cast<std::size_t>(sqlite3_column_bytes(documents, 2)));
            forms::FormDocument::PageList pages;
            std::string error;
            const double readStart = bench::ThreadCpuNow();
            const bool read = forms::FormDocument::Read({}, document, pages, error);
            times.readCpu += bench::ThreadCpuNow() - readStart;
            if (!read) {
                std::fprintf(stderr, "the anchor cannot read a document: %s\n", error.c_str());
                std::exit(1);
            }
            const std::string rid = reinterpret_cast<const char*>(sqlite3_column_text(documents, 0));
            const std::string wid = reinterpret_cast<const char*>(sqlite3_column_text(documents, 1));
            for (int r = 0; r < rowsPerForm; ++r) {
                const std::string key = std::to_string(i) + "-" + std::to_string(r);
                sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, rid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, wid.c_str(), -1, SQLITE_TRANSIENT);
                for (int c = 4; c <= 8; ++c) {
                    sqlite3_bind_text(insert, c, c == 4 ? "2020" : "", -1, SQLITE_STATIC);
                }
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(documents);
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    });
    sqlite3_close(source);
    sqlite3_close(db);
    times.wall = whole.wall;
    times.cpu = whole.cpu;
    return times;
}

// The refresh of g_forms stored forms against its anchor, in turns; prints its line.
void MeasureRefresh(int runs) {
    ui::MessageCollector quiet;
    PrepareDatabase();
    // The best of each figure over the turns. Each side's own part is measured in each of its runs: its CPU time
    // less its reader's in the same run (the reader's time on the thread that reads, so a wait for a core in
    // between counts on neither side).
    bench::WallAndProcessCpu ours{1e300, 1e300, 1e300};
    double oursRead = 1e300;
    double oursOwn = 1e300;
    AnchorTimes anchor{1e300, 1e300, 1e300};
    double anchorOwn = 1e300;
    int rows = 0;
    bench::BestInTurns(
        [&] {
            const RefreshTimes run = Refresh();
            ours.wall = std::min(ours.wall, run.whole.wall);
            ours.callingThreadCpu = std::min(ours.callingThreadCpu, run.whole.callingThreadCpu);
            ours.cpu = std::min(ours.cpu, run.whole.cpu);
            oursRead = std::min(oursRead, run.readCpu);
            oursOwn = std::min(oursOwn, run.whole.cpu - run.readCpu);
            rows = std::atoi(g_app->m_adoDatabase.QueryValue("select count(*) from LSB_HJQK").c_str());
            return run.whole.cpu - run.readCpu;
        },
        [&] {
            const AnchorTimes run = Anchor(rows / g_forms);
            anchor.wall = std::min(anchor.wall, run.wall);
            anchor.cpu = std::min(anchor.cpu, run.cpu);
            anchor.readCpu = std::min(anchor.readCpu, run.readCpu);
            anchorOwn = std::min(anchorOwn, run.cpu - run.readCpu);
            return run.cpu - run.readCpu;
        },
        runs);
    const double unshared = oursOwn / anchorOwn;
    const bool refreshed = std::all_of(quiet.Shown().begin(), quiet.Shown().end(), [](const ui::ShownMessage& m) {
        return m.text.rfind(CDlgBatchUpdateStat::kSucceeded, 0) == 0;
    });
    std::printf("Refresh of %d stored forms (%zu bytes each, %d statistics rows), best of %d turns: wall ours %.0f ms, "
                "read + bare inserts %.0f ms (whole: ratio %.2f); CPU ours %.0f ms (window thread %.0f ms, form reader "
                "%.0f ms), anchor %.0f ms (form reader %.0f ms); without the reader %.0f ms against %.0f ms, ratio "
                "%.2f (target at most %.1f): %s%s\n",
                g_forms, g_document.size(), rows, runs, ours.wall, anchor.wall, ours.wall / anchor.wall, ours.cpu,
                ours.callingThreadCpu, oursRead, anchor.cpu, anchor.readCpu, oursOwn, anchorOwn, unshared, kTargetRatio,
                refreshed && unshared <= kTargetRatio ? "met" : "MISSED", refreshed ? "" : " (a refresh failed!)");
    std::fflush(stdout);
    g_app.reset();
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    gdi::FontMap::Install();
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 7;
    if (argc > 2 && std::atoi(argv[2]) > 0) {
        g_forms = std::atoi(argv[2]);
        MeasureRefresh(runs);
        return 0;
    }
    for (const int forms : kFormCounts) {
        g_forms = forms;
        MeasureRefresh(runs);
    }
    return 0;
}
