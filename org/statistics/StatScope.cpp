/*
 * Runs statistics statements over a scope and returns their rows as text. RunScoped asks
 * ScopeClauses for the id conditions, fills the template once per condition and lets ReadRows
 * append to one shared result, sorting afterwards if several chunks were read. Counts grouped per
 * chunk are still partial at that point; SumGroups joins them by key.
 */
#include "org/statistics/StatScope.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "platform/text/PinyinOrder.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace stats {

std::vector<std::string> ScopeClauses(const StatScope& scope, std::string_view column) {
    // One empty clause means one unrestricted run, whereas an empty list means no run at all: a
    // restriction without ids ends as a successful result with no rows.
    if (scope.all) {
        return {""};
    }
    std::vector<std::string> clauses;
    // 1200 ids give the ranges 0-499, 500-999 and 1000-1199; the min stops the last range at the
    // end of the list.
    for (std::size_t start = 0; start < scope.ids.size(); start += kMaxIdsPerStatement) {
        const auto first = scope.ids.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last =
            scope.ids.begin() + static_cast<std::ptrdiff_t>(std::min(scope.ids.size(), start + kMaxIdsPerStatement));
        clauses.push_back(" and " + std::string(column) + " in (" + SqlQuotedList({first, last}) + ")");
    }
    return clauses;
}

namespace {

// Appends to out rather than replacing its rows, which is what lets RunScoped collect several
// chunks in one result.
bool ReadRows(CDataAccess& db, const std::string& sql, QueryRows& out) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, rs)) {
        out.ok = false;
        out.error = db.m_strError;
        return false;
    }
    const long fields = rs->GetFieldCount();
    for (; !rs->IsEOF(); rs->MoveNext()) {
        TextRow row;
        row.reserve(static_cast<std::size_t>(fields));
        for (long i = 0; i < fields; ++i) {
            row.push_back(CFuncString::VariantToString(rs->GetCollect(i)));
        }
        out.rows.push_back(std::move(row));
    }
    rs->Close();
    return true;
}

int CompareKey(const std::string& a, const std::string& b, bool numeric) {
    if (numeric) {
        const double x = CFuncString::StringToDouble(a);
        const double y = CFuncString::StringToDouble(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return text::ComparePinyin(a, b);
}

} // namespace

QueryRows RunQuery(CDataAccess& db, const std::string& sql) {
    QueryRows out;
    ReadRows(db, sql, out);
    return out;
}

QueryRows RunScoped(CDataAccess& db, std::string_view sqlTemplate, const StatScope& scope, std::string_view column,
                    std::vector<std::pair<std::string, std::string>> values, const std::vector<OrderKey>& order) {
    QueryRows out;
    const std::vector<std::string> clauses = ScopeClauses(scope, column);
    // IDEXP must stay the last entry, because the loop rewrites it through values.back() for each
    // chunk.
    values.emplace_back("IDEXP", "");
    for (const std::string& clause : clauses) {
        values.back().second = clause;
        if (!ReadRows(db, FillSqlTemplate(sqlTemplate, values), out)) {
            // Rows of earlier chunks are dropped on failure, so a partial count cannot pass for a
            // complete one; ok and error keep the reason.
            out.rows.clear();
            return out;
        }
    }
    // A single chunk already arrives in the order of its own ORDER BY, so only merged chunks are
    // sorted again.
    if (clauses.size() > 1 && !order.empty()) {
        SortRows(out.rows, order);
    }
    return out;
}

void SortRows(std::vector<TextRow>& rows, const std::vector<OrderKey>& order) {
    // The first key that differs decides. Rows equal in all keys compare as false both ways, as a
    // sort predicate must, and keep their reading order.
    std::stable_sort(rows.begin(), rows.end(), [&order](const TextRow& a, const TextRow& b) {
        for (const OrderKey& key : order) {
            const auto i = static_cast<std::size_t>(key.field);
            const int c = CompareKey(a[i], b[i], key.numeric);
            if (c != 0) {
                return key.descending ? c > 0 : c < 0;
            }
        }
        return false;
    });
}

// The map remembers each key's position in groups, so a repeated key adds to its first entry: a 2,
// b 1, a 3 becomes a 5, b 1.
std::vector<std::pair<std::string, int>> SumGroups(const std::vector<TextRow>& rows, int keyField, int countField) {
    std::vector<std::pair<std::string, int>> groups;
    std::map<std::string, std::size_t> index;
    for (const TextRow& row : rows) {
        const std::string& key = row[static_cast<std::size_t>(keyField)];
        const int count = CFuncString::StringToInt(row[static_cast<std::size_t>(countField)]);
        auto [it, added] = index.emplace(key, groups.size());
        if (added) {
            groups.emplace_back(key, 0);
        }
        groups[it->second].second += count;
    }
    return groups;
}

int SystemYear() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct instead of the buffer localtime shares between callers;
    // tm_year counts from 1900.
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

} // namespace stats
