// The classified statistics over 10,000 persons and 50,000 archive rows, each page's computation
// unrestricted and with a scope of 5,000 ids, against one hand-written GROUP BY in bare sqlite3 that
// gives the same cells (checked equal before timing; target: at most 2 times). Prints a ratio line per
// page and scope, also when no benchmark is selected; the two sides run in turns and are judged on CPU time.
#include "bench/BenchTiming.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "forms/schema/EmptyDatabase.h"
#include "org/statistics/AgeStatistics.h"
#include "org/statistics/ArchiveYearStatistics.h"
#include "org/statistics/CategoryStatistics.h"
#include "org/statistics/PenaltyStatistics.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds one temporary database and computes five statistics pages from it twice: through the
// stats functions and through bare statements on a second, read-only connection to the same file.
// Both sides reduce their result to a map from label or id to a number, so they can be compared
// before anything is timed. The pages are pairs of functions that take only the scope flag and
// reach the shared fixture through F(), which builds it on first use. The registered benchmarks
// and the closing ratio lines run the same pairs, the first with summed times and the second with
// the best ones.
constexpr int kUnits = 50;
constexpr int kPersons = 10000;
constexpr int kRecords = 50000;
constexpr int kScopeIds = 5000;
constexpr int kYear = 2013;

// Owns the database file and both connections to it. The data follows from the loop counters
// alone, so every run counts the same cells. A failure while building ends the process, because no
// page could be compared without the rows.
struct Fixture {
    std::string path;
    CAdoDatabase db;
    sqlite3* bare = nullptr;
    std::vector<std::string> scopeIds;
    std::vector<stats::CatalogueEntry> catalogue;

    Fixture() {
        // The process id keeps two runs at the same time from sharing a file; a file left under
        // the same name is removed first.
        path = (std::filesystem::temp_directory_path() / ("velm-stat-bench-" + std::to_string(::getpid()) + ".db"))
                   .string();
        std::filesystem::remove(path);
        std::string error;
        if (!schema::CreateEmptyDatabase(path, "x", error) || !db.Connect(3, path, "", "Admin", "")) {
            std::fprintf(stderr, "cannot make the database: %s %s\n", error.c_str(), db.m_strError.c_str());
            std::exit(1);
        }
        // One rank is the empty text, so persons 4, 10, 16 and so on have no rank, and the rank
        // page has to treat that group the same way on both sides.
        const char* ranks[] = {"科员", "副科级", "正科级", "县处级副职", "", "办事员"};
        const char* schooling[] = {"大学本科", "大专", "硕士研究生", "其他", "大专 "};
        std::vector<std::string> batch;
        for (int u = 0; u < kUnits; ++u) {
            batch.push_back("insert into AD01 (ID,MC,PID,LX,XH) values ('U" + std::to_string(u) + "','单位" +
                            std::to_string(u) + "','',0," + std::to_string(u) + ")");
        }
        // LX is 1 for persons and 0 for the units above, which is how the bare statements tell
        // them apart. Person 123 goes to unit U23 (123 % 50), is born in 1983 (1950 + 123 % 45)
        // and is a man, 123 being odd.
        for (int p = 0; p < kPersons; ++p) {
            const std::string unit = "U" + std::to_string(p % kUnits);
            batch.push_back("insert into AD01 (ID,MC,PID,LX,XH,ZJ,XL,ZZMM,ZT,CSRQ,XB,DW) values ('P" +
                            std::to_string(p) + "','人员" + std::to_string(p) + "','" + unit + "',1," +
                            std::to_string(p) + ",'" + ranks[p % 6] + "','" + schooling[p % 5] +
                            "','中共党员','在职','" + std::to_string(1950 + p % 45) + "-03-01','" +
                            (p % 2 ? "男" : "女") + "','" + unit + "')");
        }
        // Each person gets five records, r = p + 10000k. Since 10000 divides by 5 and by 10, all
        // five share the year NF and are either all penalties or none. Penalties have r % 10 == 0,
        // so they all start in 2005 and have NF 2010. The day is 1 + r % 9, one digit, which the
        // fixed 0 before it relies on.
        for (int r = 0; r < kRecords; ++r) {
            const bool penalty = r % 10 == 0;
            batch.push_back("insert into AD02 (WID,WCRC,RID,TID,NF,QSRQ,ZZRQ,ZT,YJID,LX) values ('W" +
                            std::to_string(r) + "','','P" + std::to_string(r % kPersons) + "','" +
                            (penalty ? std::string(stats::kPenaltyTemplateId) : "T" + std::to_string(r % 9)) + "'," +
                            std::to_string(2010 + r % 5) + ",'" + std::to_string(2005 + r % 10) + "-06-0" +
                            std::to_string(1 + r % 9) + "','2013-01-01',0,0,0)");
        }
        if (!db.ExecuteBatch(batch)) {
            std::fprintf(stderr, "cannot fill the database: %s\n", db.m_strError.c_str());
            std::exit(1);
        }
        // The first 25 units and their persons: 5,000 ids.
        for (int u = 0; u < kUnits / 2; ++u) {
            scopeIds.push_back("U" + std::to_string(u));
        }
        // The 25 units already count towards the 5,000, so the loop stops after 4,975 persons, the
        // last being P9924, although 5,000 persons belong to these units.
        for (int p = 0; p < kPersons && static_cast<int>(scopeIds.size()) < kScopeIds; ++p) {
            if (p % kUnits < kUnits / 2) {
                scopeIds.push_back("P" + std::to_string(p));
            }
        }
        for (int t = 0; t < 9; ++t) {
            catalogue.push_back({"表" + std::to_string(t), "T" + std::to_string(t)});
        }
        // Opened after the batch has been written, so the bare side reads the finished rows.
        sqlite3_open_v2(path.c_str(), &bare, SQLITE_OPEN_READONLY, nullptr);
    }
    // Both connections are closed before the file under them is removed.
    ~Fixture() {
        sqlite3_close(bare);
        db.Close();
        std::filesystem::remove(path);
    }

    // The rows of a statement as texts.
    std::vector<std::vector<std::string>> Bare(const std::string& sql) const {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(bare, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bare statement failed: %s\n", sqlite3_errmsg(bare));
            std::exit(1);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* text = sqlite3_column_text(st, i);
                // NULL becomes an empty text, so callers can compare and convert cells without a
                // check.
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }
    // The text begins with " and ", so the statement must already have a WHERE. The column is the
    // person's id in the table at hand: ID in AD01, RID in AD02. The unit ids in the list match no
    // row there, as units have LX 0 and own no records.
    std::string BareScope(const char* column, bool scoped) const {
        return scoped ? std::string(" and ") + column + " in (" + SqlQuotedList(scopeIds) + ")" : std::string();
    }
};

// Built on the first call and destroyed at exit. In both timing paths the comparison of the cells
// comes first, so making the database never falls into a measured time.
Fixture& F() {
    static Fixture fixture;
    return fixture;
}

stats::StatScope ScopeOf(bool scoped) {
    return scoped ? stats::StatScope::Of(F().scopeIds) : stats::StatScope::All();
}

using Counts = std::map<std::string, int>;

// The map drops the order of the rows, so only labels and counts are compared. A label with count
// 0 still differs from a missing label, so both sides must agree on whether empty cells appear.
Counts FromSummary(const stats::Summary& s) {
    Counts counts;
    for (const auto& row : s.rows) {
        counts[row.label] = row.count;
    }
    return counts;
}

constexpr double kTargetRatio = 2.0;

// One page: our computation and the bare statement, each giving the page's cells.
struct Page {
    const char* name;
    // Both functions must give equal maps for the same flag; otherwise the page is reported as
    // different and not timed.
    std::function<Counts(bool scoped)> ours;
    std::function<Counts(bool scoped)> anchor;
};

// Our computation and the bare statement timed in turn; the ratio of their total CPU times, which move least
// with the other work of a shared machine (both sides run on this thread), with the wall-clock ratio beside it.
void RunPage(benchmark::State& state, const Page& page) {
    // The argument is 0 for the whole database and 1 for the scope.
    const bool scoped = state.range(0) != 0;
    const auto ours = [&] { return page.ours(scoped); };
    const auto anchor = [&] { return page.anchor(scoped); };
    // Runs each side once outside the timing, which also warms up both connections.
    if (ours() != anchor()) {
        state.SkipWithError("the cells differ from the anchor's");
        return;
    }
    bench::WallAndCpu oursTime;
    bench::WallAndCpu anchorTime;
    for (auto _ : state) {
        const bench::WallAndCpu first = bench::WallAndCpuMilliseconds([&] { benchmark::DoNotOptimize(ours()); });
        const bench::WallAndCpu second = bench::WallAndCpuMilliseconds([&] { benchmark::DoNotOptimize(anchor()); });
        // The times are summed over all iterations and divided once at the end, so long iterations
        // weigh more than they would in a mean of single ratios.
        oursTime.wall += first.wall;
        oursTime.cpu += first.cpu;
        anchorTime.wall += second.wall;
        anchorTime.cpu += second.cpu;
    }
    state.counters["ratio"] = oursTime.cpu / anchorTime.cpu;
    state.counters["wall_ratio"] = oursTime.wall / anchorTime.wall;
    state.counters["target"] = kTargetRatio;
}

// The bare side groups by the raw rank text, with NULL and empty text in one group, and then keeps
// only the values known to category kind 0.
const Page kRankPage = {"Rank",
                        [](bool scoped) {
                            std::string error;
                            return FromSummary(stats::ComputeCategory(F().db, 0, ScopeOf(scoped), error));
                        },
                        [](bool scoped) {
                            Counts counts;
                            const auto& values = stats::CategoryKindOf(0).values;
                            for (const auto& row :
                                 F().Bare("SELECT COALESCE(ZJ,''), COUNT(*) FROM AD01 WHERE LX=1" +
                                          F().BareScope("ID", scoped) + " GROUP BY COALESCE(ZJ,'')")) {
                                if (std::find(values.begin(), values.end(), row[0]) != values.end()) {
                                    counts[row[0]] = std::atoi(row[1].c_str());
                                }
                            }
                            return counts;
                        }};

// SQL only groups by birth date and sex, which turns 10,000 persons into 90 rows (45 dates, two
// sexes); the bands are applied to these rows in C++.
const Page kAgePage = {"Age",
                       [](bool scoped) {
                           std::string error;
                           return FromSummary(stats::ComputeAges(F().db, ScopeOf(scoped), kYear, error));
                       },
                       [](bool scoped) {
                           std::vector<int> counts(stats::AgeBands().size(), 0);
                           for (const auto& row : F().Bare("SELECT CSRQ, XB, COUNT(*) FROM AD01 WHERE LX=1" +
                                                           F().BareScope("ID", scoped) + " GROUP BY CSRQ, XB")) {
                               for (std::size_t b = 0; b < counts.size(); ++b) {
                                   // There is no break after a match, so a group counts in each
                                   // band that accepts it.
                                   if (stats::InAgeBand(static_cast<int>(b), row[0], row[1], kYear)) {
                                       counts[b] += std::atoi(row[2].c_str());
                                   }
                               }
                           }
                           Counts out;
                           for (std::size_t b = 0; b < counts.size(); ++b) {
                               // Empty bands are left out, since a key with 0 would make the maps
                               // unequal.
                               if (counts[b] > 0) {
                                   out[stats::AgeBands()[b].name] = counts[b];
                               }
                           }
                           return out;
                       }};

// The first four characters of QSRQ are the year, and GROUP BY 1 groups by that first column. With
// this data the unrestricted page is a single cell, 2005 with 5,000 records.
const Page kPenaltyPage = {"Penalty",
                           [](bool scoped) {
                               std::string error;
                               return FromSummary(stats::ComputePenalties(F().db, ScopeOf(scoped), error));
                           },
                           [](bool scoped) {
                               Counts counts;
                               for (const auto& row :
                                    F().Bare(std::string("SELECT substr(QSRQ,1,4), COUNT(*) FROM AD02 WHERE TID='") +
                                             stats::kPenaltyTemplateId + "'" + F().BareScope("RID", scoped) +
                                             " GROUP BY 1")) {
                                   counts[row[0]] = std::atoi(row[1].c_str());
                               }
                               return counts;
                           }};

const Page kSubmissionPage = {
    "Submission",
    [](bool scoped) {
        std::string error;
        Counts counts;
        for (const auto& row : stats::ComputeSubmission(F().db, ScopeOf(scoped), F().catalogue, kYear, error)) {
            // Packs two numbers into one cell. There are at most 10,000 persons, so missing stays
            // below 100,000 and cannot run into submitted, and the largest value, 1,000,000,000,
            // still fits an int. For T0 without a scope: 1,111 submitted and 8,889 missing give
            // 111108889.
            counts[row.id] = row.submitted * 100000 + row.missing;
        }
        return counts;
    },
    [](bool scoped) {
        // COUNT(*) without GROUP BY gives exactly one row even when nothing matches, so the first
        // cell can be read directly.
        const int persons =
            std::atoi(F().Bare("SELECT COUNT(*) FROM AD01 WHERE LX=1" + F().BareScope("ID", scoped))[0][0].c_str());
        std::map<std::string, int> submitted;
        // A person counts once per template however many records there are, and records of anyone
        // who is not a person are left out. The 2013 in the text has to stay equal to kYear, which
        // the other side is given.
        for (const auto& row :
             F().Bare("SELECT TID, COUNT(DISTINCT RID) FROM AD02 WHERE NF=2013" + F().BareScope("RID", scoped) +
                      " AND RID IN (SELECT ID FROM AD01 WHERE LX=1) GROUP BY TID")) {
            submitted[row[0]] = std::atoi(row[1].c_str());
        }
        Counts counts;
        // Going through the catalogue gives each template a cell, also one without records, and
        // leaves out the penalty template, which is not in it.
        for (const auto& entry : F().catalogue) {
            const int n = submitted.count(entry.id) ? submitted[entry.id] : 0;
            counts[entry.id] = n * 100000 + std::max(0, persons - n);
        }
        return counts;
    }};

// Counts records rather than persons. With this data the counts equal the submitted ones, because
// a person's five records have five different templates: 10000 % 9 is 1, so each further record
// moves on by one. As above, the 2013 in the statement must match kYear.
const Page kKindsPage = {"Kinds",
                         [](bool scoped) {
                             std::string error;
                             Counts counts;
                             for (const auto& row :
                                  stats::ComputeKinds(F().db, ScopeOf(scoped), F().catalogue, kYear, error)) {
                                 counts[row.id] = row.count;
                             }
                             return counts;
                         },
                         [](bool scoped) {
                             std::map<std::string, int> records;
                             for (const auto& row : F().Bare("SELECT TID, COUNT(*) FROM AD02 WHERE NF=2013" +
                                                             F().BareScope("RID", scoped) + " GROUP BY TID")) {
                                 records[row[0]] = std::atoi(row[1].c_str());
                             }
                             Counts counts;
                             for (const auto& entry : F().catalogue) {
                                 counts[entry.id] = records.count(entry.id) ? records[entry.id] : 0;
                             }
                             return counts;
                         }};

// Only PrintRatios walks this list; a new page also needs its own benchmark function and
// registration.
const Page* const kPages[] = {&kRankPage, &kAgePage, &kPenaltyPage, &kSubmissionPage, &kKindsPage};

void BM_Rank(benchmark::State& state) {
    RunPage(state, kRankPage);
}
void BM_Age(benchmark::State& state) {
    RunPage(state, kAgePage);
}
void BM_Penalty(benchmark::State& state) {
    RunPage(state, kPenaltyPage);
}
void BM_Submission(benchmark::State& state) {
    RunPage(state, kSubmissionPage);
}
void BM_Kinds(benchmark::State& state) {
    RunPage(state, kKindsPage);
}

// Each page and scope timed in turn with its anchor, the best of several rounds each, judged on the CPU time
// this thread spent (both sides run on it): on a shared machine the wall clock also counts the waits for a core,
// which fall on whichever side met them. The wall-clock ratio is printed beside it.
void PrintRatios() {
    constexpr int kRounds = 7;
    for (const Page* page : kPages) {
        for (const bool scoped : {false, true}) {
            // A difference is printed in place of the ratio, and the remaining pages still run.
            if (page->ours(scoped) != page->anchor(scoped)) {
                std::printf("%s%s: the cells differ from the anchor's\n", page->name, scoped ? ", scoped" : "");
                continue;
            }
            bench::WallAndCpu ours{1e300, 1e300};
            bench::WallAndCpu anchor{1e300, 1e300};
            for (int i = 0; i < kRounds; ++i) {
                const bench::WallAndCpu first =
                    bench::WallAndCpuMilliseconds([&] { benchmark::DoNotOptimize(page->ours(scoped)); });
                const bench::WallAndCpu second =
                    bench::WallAndCpuMilliseconds([&] { benchmark::DoNotOptimize(page->anchor(scoped)); });
                // Wall and CPU minimums are taken separately, so they may come from different
                // rounds. The start values of 1e300 give way to the first round.
                ours = {std::min(ours.wall, first.wall), std::min(ours.cpu, first.cpu)};
                anchor = {std::min(anchor.wall, second.wall), std::min(anchor.cpu, second.cpu)};
            }
            const double ratio = ours.cpu / anchor.cpu;
            std::printf("%s page%s: ours %.1f ms of CPU, bare GROUP BY %.1f ms, ratio %.2f (target at most %.1f): %s "
                        "(wall clock %.1f ms against %.1f ms, ratio %.2f)\n",
                        page->name, scoped ? " under a scope of 5,000 ids" : ", whole database", ours.cpu, anchor.cpu,
                        ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED", ours.wall, anchor.wall,
                        ours.wall / anchor.wall);
        }
    }
}

} // namespace

// Arg(0) measures the whole database and Arg(1) the scope of 5,000 ids.
BENCHMARK(BM_Rank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Age)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Penalty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Submission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kinds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the benchmarks have shut down and does not depend on which were selected. A
    // missed target or differing cells only show in the printed lines; the exit code stays 0.
    PrintRatios();
    return 0;
}
