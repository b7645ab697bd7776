/*
 * Counts persons by one column of AD01 and lists the persons behind each count. The kind number
 * selects a column, a header and a fixed value list from one table, and every function here goes
 * through CategoryKindOf to reach it. ComputeCategory passes the database groups through SumGroups
 * to CategoryCells, which keeps the listed values in list order. NoteUncountedValues and
 * UncountedNote cover the other side, collecting and wording the values that the lists leave out.
 */
#include "org/statistics/CategoryStatistics.h"

#include "common/db/SqlText.h"
#include "org/statistics/StatShares.h"
#include "org/tree/OrgNode.h"

#include <algorithm>
#include <array>

namespace stats {

namespace {

// The position in this array is the kind number, and NoteUncountedValues lists a person's fields
// in the same order, so entries cannot be moved on one side alone.
const std::array<CategoryKind, 4>& Kinds() {
    static const std::array<CategoryKind, 4> kinds{{
        {"ZJ",
         "职级",
         {"厅局级正职", "厅局级副职", "县处级正职", "县处级副职", "副县级正职", "副县级副职", "乡科级正职",
          "乡科级副职", "正科级", "副科级", "科员", "办事员", "未定职公务员", ""}},
        {"XL",
         "学历",
         {"博士研究生", "硕士研究生", "在职研究生", "大学本科", "大专", "大学普通班", "第二学士学位班", "中等专科",
          "职业高中", "技工学校", "普通高中", "初中", "小学", "其他"}},
        {"ZZMM",
         "政治面貌",
         {"中共党员", "中共预备党员", "共青团员", "民革", "民建", "民进", "民盟", "九三学社", "农工党", "致公党",
          "台盟", "无党派民主人士", "群众"}},
        {"ZT", "状态", {"在职", "调离", "离职", "退休"}},
    }};
    return kinds;
}

} // namespace

// A kind outside 0 to 3 falls back to kind 0 instead of reading past the array: 7 and -1 both give
// ZJ.
const CategoryKind& CategoryKindOf(int kind) {
    return Kinds()[static_cast<std::size_t>(kind >= 0 && kind < 4 ? kind : 0)];
}

Summary CategoryCells(int kind, const std::vector<std::pair<std::string, int>>& groups) {
    Summary summary;
    std::vector<int> counts;
    // Walking the fixed list rather than the groups sets the row order and drops unlisted values
    // from the total as well. The found flag, not the count, decides whether a value gets a row.
    for (const std::string& value : CategoryKindOf(kind).values) {
        int count = 0;
        bool found = false;
        for (const auto& [group, persons] : groups) {
            if (group == value) {
                count += persons;
                found = true;
            }
        }
        if (found) {
            summary.rows.push_back({value, count, ""});
            counts.push_back(count);
            summary.total += count;
        }
    }
    if (summary.rows.size() == 1) {
        summary.rows[0].share = ShareText(100);
    } else if (summary.rows.size() > 1) {
        // counts was filled in step with the rows, so share i belongs to row i.
        const std::vector<int> shares = LargestRemainderShares(counts);
        for (std::size_t i = 0; i < shares.size(); ++i) {
            summary.rows[i].share = ShareText(shares[i]);
        }
        summary.totalRow = true;
    }
    return summary;
}

QueryRows QueryCategoryGroups(CDataAccess& db, int kind, const StatScope& scope) {
    const std::string column = CategoryKindOf(kind).column;
    // Each chunk groups on its own, so one value can come back several times; ComputeCategory adds
    // those up. The column name comes from the fixed table, never from the caller.
    return RunScoped(db, "SELECT " + column + ", COUNT(*) AS RS FROM AD01 where lx=1 #IDEXP#  GROUP BY " + column,
                     scope, "id");
}

Summary ComputeCategory(CDataAccess& db, int kind, const StatScope& scope, std::string& error) {
    const QueryRows result = QueryCategoryGroups(db, kind, scope);
    error = result.error;
    return CategoryCells(kind, SumGroups(result.rows, 0, 1));
}

std::string CategoryCondition(int kind, const std::string& value) {
    const std::string column = CategoryKindOf(kind).column;
    // An SQL comparison with '' does not match NULL, hence the second test. The parentheses keep
    // "or" from loosening the conditions joined with "and" around it, which would let in persons
    // outside the scope.
    if (kind == 0 && value.empty()) {
        return " AND (" + column + "='' or " + column + " is null)";
    }
    return " AND " + column + " = " + SqlQuoteText(value);
}

QueryRows QueryCategoryPersons(CDataAccess& db, int kind, const StatScope& scope, const std::string& value,
                               bool totalRow) {
    // DW is selected as field 3 so that merged chunks can be sorted by it before the name in field
    // 0.
    return RunScoped(db, "SELECT MC, ZW,ID,DW FROM AD01 WHERE LX = 1 #ZJEXP#  #IDEXP# ORDER BY DW,MC", scope, "id",
                     {{"ZJEXP", totalRow ? std::string() : CategoryCondition(kind, value)}},
                     {{3, false, false}, {0, false, false}});
}

void NoteUncountedValues(const OrgNode& person, std::vector<UncountedValue>& values) {
    const std::string* held[] = {&person.ZJ, &person.XL, &person.ZZMM, &person.ZT};
    for (int kind = 0; kind < 4; ++kind) {
        const std::string& value = *held[kind];
        const std::vector<std::string>& counted = CategoryKindOf(kind).values;
        if (value.empty() || std::find(counted.begin(), counted.end(), value) != counted.end()) {
            continue;
        }
        // Matching on kind as well as value keeps the same text under two kinds as two entries,
        // each with its own person count.
        const auto known = std::find_if(values.begin(), values.end(),
                                        [&](const UncountedValue& v) { return v.kind == kind && v.value == value; });
        if (known != values.end()) {
            ++known->persons;
        } else {
            values.push_back({kind, value, 1});
        }
    }
}

std::string UncountedNote(const UncountedValue& value) {
    const std::string header = CategoryKindOf(value.kind).header;
    return header + "“" + value.value + "”不在统计的" + header + "中，按" + header + "统计不计入（" +
           std::to_string(value.persons) + "人）";
}

} // namespace stats
