#include "org/statistics/PenaltyStatistics.h"

#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace stats {

namespace {

// The template condition. Under a scope the person index must lead each chunk: written on the bare
// column, the condition would make the planner walk every penalty record once per chunk.
std::string TemplateCondition(const StatScope& scope) {
    const std::string id = SqlQuoteText(kPenaltyTemplateId);
    return scope.all ? "tid=" + id : "coalesce(tid,'')=" + id;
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
    const QueryRows result = RunScoped(db, "select qsrq from ad02 where 0<>1 #IDEXP# and #TID#", scope, "rid",
                                       {{"TID", TemplateCondition(scope)}});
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
    QueryRows result = RunScoped(
        db,
        "select (SELECT MC FROM AD01 WHERE AD01.ID=AD02.RID) AS XM,(SELECT DW FROM AD01 WHERE AD01.ID=AD02.RID) AS "
        "DW,ZDJH,RID,QSRQ from ad02 where #DATE# #IDEXP# and #TID# order by qsrq",
        scope, "rid", {{"DATE", condition}, {"TID", TemplateCondition(scope)}}, {{4, false, false}});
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
