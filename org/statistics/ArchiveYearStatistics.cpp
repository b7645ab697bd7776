/*
 * Answers the yearly archive questions about persons in ad01 and their records in ad02. The
 * Compute functions run grouped counts through RunScoped, merge the groups of several id chunks
 * with SumGroups, and pass them to SubmissionCells or KindCells, which lay them out in catalogue
 * order without touching the database. The two detail queries list the persons or records behind
 * one cell under the same year and scope conditions. A failed statement shows only in the error
 * text: cells still come back, built from empty rows, so callers must look at the error first.
 */
#include "org/statistics/ArchiveYearStatistics.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

#include <algorithm>
#include <cctype>

namespace stats {

namespace {

// Records of persons only. Under a scope each chunk looks its few persons up; without one the persons
// are read once.
constexpr const char* kAnyPerson = "rid in (select id from ad01 where lx=1)";
constexpr const char* kPersonOfRecord = "exists (select 1 from ad01 where ad01.id=ad02.rid and ad01.lx=1)";

// Adds up every pair with exactly this id, case included; an id without a group gives 0, which is
// how a template nobody used still gets its row.
int CountOf(const std::vector<std::pair<std::string, int>>& groups, const std::string& id) {
    int count = 0;
    for (const auto& [key, n] : groups) {
        if (key == id) {
            count += n;
        }
    }
    return count;
}

} // namespace

QueryRows QueryArchiveYears(CDataAccess& db) {
    return RunQuery(db, "select distinct nf from ad02 where nf is not null order by nf");
}

// Signs, blanks and decimals are rejected, and the limit of six digits keeps std::stoi within the
// range of int: "2023" gives 2023, "2023a" and "" give none.
std::optional<int> ArchiveYear(const std::string& text) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

std::vector<SubmissionRow> SubmissionCells(const std::vector<CatalogueEntry>& catalogue, int persons,
                                           const std::vector<std::pair<std::string, int>>& submittedById) {
    std::vector<SubmissionRow> rows;
    for (const CatalogueEntry& entry : catalogue) {
        const int submitted = CountOf(submittedById, entry.id);
        // The two counts come from separate statements, so the difference is held at 0: 10 persons
        // with 4 submitted leave 6 missing, 3 persons with 4 submitted leave 0.
        rows.push_back({entry.name, entry.id, submitted, std::max(0, persons - submitted)});
    }
    return rows;
}

std::vector<SubmissionRow> ComputeSubmission(CDataAccess& db, const StatScope& scope,
                                             const std::vector<CatalogueEntry>& catalogue, int year,
                                             std::string& error) {
    const QueryRows persons = RunScoped(db, "select count(*) from ad01 where lx=1 #IDEXP#", scope, "id");
    // A person counts once per template, however many records of it the year holds.
    const QueryRows groups =
        RunScoped(db,
                  "select tid,count(*) as sl from (select distinct tid,rid from ad02 where nf=#NF# #IDEXP# and "
                  "#PERSON#) t group by tid",
                  scope, "rid", {{"NF", std::to_string(year)}, {"PERSON", scope.all ? kAnyPerson : kPersonOfRecord}});
    error = !persons.ok ? persons.error : groups.error;
    int total = 0;
    // Each chunk returns its own count row: a scope of 1200 ids gives three rows to add, a
    // restriction without ids gives none and a total of 0.
    for (const TextRow& row : persons.rows) {
        total += std::atoi(row[0].c_str());
    }
    return SubmissionCells(catalogue, total, SumGroups(groups.rows, 0, 1));
}

QueryRows QuerySubmissionPersons(CDataAccess& db, const StatScope& scope, const std::string& templateId, int year,
                                 bool submitted) {
    // "#NOT#" turns the same exists test into its opposite, so the two lists split the persons in
    // scope between them. pid and xh are selected only for ordering: when chunks are merged, the
    // keys read them as fields 4 and 5, which must follow any change to the select list.
    return RunScoped(db,
                     "select mc,lxdh,sj,id,pid,xh from ad01 where lx=1 #IDEXP# and #NOT# exists (select 1 from ad02 "
                     "where ad02.rid=ad01.id and nf=#NF# and tid=#TID#) order by pid,xh",
                     scope, "id",
                     {{"NOT", submitted ? "" : "not"}, {"NF", std::to_string(year)}, {"TID", SqlQuoteText(templateId)}},
                     {{4, false, false}, {5, true, false}});
}

std::vector<KindRow> KindCells(const std::vector<CatalogueEntry>& catalogue,
                               const std::vector<std::pair<std::string, int>>& recordsById) {
    std::vector<KindRow> rows;
    // A year without any record in scope lists nothing, not every template at 0.
    if (recordsById.empty()) {
        return rows;
    }
    for (const CatalogueEntry& entry : catalogue) {
        rows.push_back({entry.name, entry.id, CountOf(recordsById, entry.id)});
    }
    return rows;
}

std::vector<KindRow> ComputeKinds(CDataAccess& db, const StatScope& scope, const std::vector<CatalogueEntry>& catalogue,
                                  int year, std::string& error) {
    // Counts records, not persons: three records of one template held by one person count 3 here
    // but 1 in ComputeSubmission.
    const QueryRows groups = RunScoped(db, "select tid,count(*) as sl from ad02 where nf=#NF# #IDEXP# group by tid",
                                       scope, "rid", {{"NF", std::to_string(year)}});
    error = groups.error;
    return KindCells(catalogue, SumGroups(groups.rows, 0, 1));
}

QueryRows QueryKindRecords(CDataAccess& db, const StatScope& scope, const std::string& templateId, int year) {
    // Key 2 is zzrq, descending, and repeats the "order by" so that merged chunks keep the order
    // of a single statement.
    return RunScoped(db,
                     "select (select mc from ad01 where id=ad02.rid) as mc,wid,zzrq from ad02 where nf=#NF# #IDEXP# "
                     "and tid=#TID# order by zzrq desc",
                     scope, "rid", {{"NF", std::to_string(year)}, {"TID", SqlQuoteText(templateId)}},
                     {{2, false, true}});
}

} // namespace stats
