#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

// The persons and records a statistics computation covers, and how a statement is run over them. A
// restriction is the ids of one unit's subtree, sent as literal lists of at most kMaxIdsPerStatement
// ids: a longer scope runs the statement once per chunk and the caller merges the rows (the chunks are
// disjoint, so counts add up).
namespace stats {

inline constexpr std::size_t kMaxIdsPerStatement = 500;

struct StatScope {
    bool all = true;              // no restriction
    std::vector<std::string> ids; // the subtree's ids when restricted; none gives empty pages

    static StatScope All() { return {}; }
    static StatScope Of(std::vector<std::string> ids) { return {false, std::move(ids)}; }
};

// The text put in place of "#IDEXP#": one "" for the whole database, one " and <column> in (...)" per
// chunk of a restriction, and nothing at all for a restriction without ids.
std::vector<std::string> ScopeClauses(const StatScope& scope, std::string_view column);

using TextRow = std::vector<std::string>;

// Rows read as texts (NULL as the empty text), or the database's error.
struct QueryRows {
    bool ok = true;
    std::string error;
    std::vector<TextRow> rows;
};

// One key of a statement's ORDER BY, by field index: text in the pinyin order the database uses, or
// numbers.
struct OrderKey {
    int field = 0;
    bool numeric = false;
    bool descending = false;
};

// Runs the template once per clause of the scope ("#IDEXP#" and the other named places filled in one
// pass) and reads every field of every row. Rows of several chunks are merged in the given order, as one
// statement would have returned them.
QueryRows RunScoped(CDataAccess& db, std::string_view sqlTemplate, const StatScope& scope, std::string_view column,
                    std::vector<std::pair<std::string, std::string>> values = {},
                    const std::vector<OrderKey>& order = {});

// Reads a statement without scope.
QueryRows RunQuery(CDataAccess& db, const std::string& sql);

// Sorts rows stably by the keys.
void SortRows(std::vector<TextRow>& rows, const std::vector<OrderKey>& order);

// Adds the counts (field countField) of rows with the same key (field keyField), in the order keys
// first appear.
std::vector<std::pair<std::string, int>> SumGroups(const std::vector<TextRow>& rows, int keyField, int countField);

// The year statistics are computed for, read once per computation; tests pin it.
using YearClock = std::function<int()>;
int SystemYear();

} // namespace stats
