#include "org/statistics/PenaltyStatistics.h"

#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

namespace stats {

namespace {

// The template condition. Under a scope the person index must lead each chunk: written on the bare
// column, the condition would make the planner walk every penalty record once per chunk.
std::string TemplateCondition(bool personIndexLeads) {
    const std::string id = SqlQuoteText(kPenaltyTemplateId);
    return personIndexLeads ? "coalesce(tid,'')=" + id : "tid=" + id;
}

// Ids compare as the databases compare them: without regard to the case of ASCII letters.
std::string FoldedId(std::string id) {
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    return id;
}

// The rows of the penalty statement that belong to the scope. A scope that fits one statement lists its
// ids there; a longer one reads the penalty records once and keeps those of its persons: one pass over the
// penalty records instead of one walk over all records of its persons per chunk. The person is field
// ridField of a row; "#RID#" in the template reads it where only the sorting out here needs it.
QueryRows ScopedPenaltyRows(CDataAccess& db, std::string_view sqlTemplate, const StatScope& scope, std::size_t ridField,
                            std::vector<std::pair<std::string, std::string>> values,
                            const std::vector<OrderKey>& order = {}) {
    if (scope.all || scope.ids.size() <= kMaxIdsPerStatement) {
        values.emplace_back("TID", TemplateCondition(!scope.all));
        values.emplace_back("RID", "");
        return RunScoped(db, sqlTemplate, scope, "rid", std::move(values), order);
    }
    values.emplace_back("TID", TemplateCondition(false));
    values.emplace_back("RID", ",rid");
    QueryRows result = RunScoped(db, sqlTemplate, StatScope::All(), "rid", std::move(values));
    std::unordered_set<std::string> ids;
    for (const std::string& id : scope.ids) {
        ids.insert(FoldedId(id));
    }
    std::erase_if(result.rows, [&](const TextRow& row) { return ids.count(FoldedId(row[ridField])) == 0; });
    return result;
}

} // namespace

Summary PenaltyYearCells(const std::vector<std::string>& dates) {
    std::map<std::string, int> years; // "" first, then the years in ascending order
    for (const std::string& date : dates) {
        ++years[date.substr(0, std::min<std::size_t>(4, date.size()))];
    }
    Summary summary;
    for (const auto& [year, count] : years) {
        summary.rows.push_back({year, count, ""});
        summary.total += count;
    }
    summary.totalRow = summary.rows.size() >= 2;
    return summary;
}

Summary ComputePenalties(CDataAccess& db, const StatScope& scope, std::string& error) {
    const QueryRows result =
        ScopedPenaltyRows(db, "select qsrq#RID# from ad02 where 0<>1 #IDEXP# and #TID#", scope, 1, {});
    error = result.error;
    std::vector<std::string> dates;
    for (const TextRow& row : result.rows) {
        dates.push_back(row[0]);
    }
    return PenaltyYearCells(dates);
}

std::string PenaltyYearCondition(const std::string& year, bool sqlServer) {
    if (year.empty()) {
        return "qsrq is null";
    }
    if (year.size() != 4 || !std::all_of(year.begin(), year.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return {};
    }
    const std::string next = std::to_string(std::stoi(year) + 1);
    if (sqlServer) {
        return "qsrq>='" + year + "-1-1' and qsrq<'" + next + "-1-1'";
    }
    return "qsrq>=#" + year + "-1-1# and qsrq<#" + next + "-1-1#";
}

std::vector<std::string> PenaltyFields(const std::string& recordText) {
    std::vector<std::string> parts;
    CFuncString::SplitString(recordText, '|', parts);
    if (parts.size() != 5) {
        return std::vector<std::string>(5);
    }
    return parts;
}

QueryRows QueryPenaltyRecords(CDataAccess& db, const StatScope& scope, const std::string& year, bool sqlServer) {
    const std::string condition = year == kTotalCaption ? std::string() : PenaltyYearCondition(year, sqlServer);
    if (condition.empty()) {
        return {};
    }
    QueryRows result = ScopedPenaltyRows(
        db,
        "select (SELECT MC FROM AD01 WHERE AD01.ID=AD02.RID) AS XM,(SELECT DW FROM AD01 WHERE AD01.ID=AD02.RID) AS "
        "DW,ZDJH,RID,QSRQ from ad02 where #DATE# #IDEXP# and #TID# order by qsrq",
        scope, 3, {{"DATE", condition}}, {{4, false, false}});
    for (TextRow& row : result.rows) {
        const std::vector<std::string> fields = PenaltyFields(row[2]);
        TextRow cells{row[1], row[0]};
        cells.insert(cells.end(), fields.begin(), fields.end());
        cells.push_back(row[3]);
        row = std::move(cells);
    }
    return result;
}

} // namespace stats
