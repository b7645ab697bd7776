#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CDataAccess;

// The statistics tables: the repeating table blocks of stored forms (awards, petitions, talks, measures,
// sanctions, ...) copied into one LSB_ table per kind of block, with TJBGL describing each table and its
// columns. A form read for the batch refresh hands its blocks over (AddStatTable); CollectStatistics
// writes them for the archive; DropStatisticsTables removes every statistics table before a refresh.
// Everything goes through the active database, network mode included. Values are quoted; table and
// column names are made only of "A"-"Z", "0"-"9" and "_".
namespace forms {

using BlockRows = std::vector<std::vector<std::string>>;

// One block handed over by a form: its rows (widths, text formats, headings, then the data rows) and
// its caption.
struct StatTableRef {
    BlockRows rows;
    std::string name;
};

using StatisticsList = std::vector<StatTableRef>;

// Appends the block when it holds at least one data row.
void AddStatTable(StatisticsList& list, const std::string& name, const BlockRows& rows);

// "LSB_" and the initials of the block's caption.
std::string StatisticsTableName(std::string_view blockName);
// True for "LSB_" followed by at least one of "A"-"Z", "0"-"9", "_": the only names that are dropped.
bool IsStatisticsTableName(std::string_view name);
// The column of each heading: its initials, kept to "A"-"Z", "0"-"9" and "_"; "C" and the 1-based
// position when that leaves nothing or starts with a digit; "_2", "_3", ... after a name already taken
// (LSID, RID and WID are taken).
std::vector<std::string> StatisticsColumnNames(const std::vector<std::string>& headings);

// Writes the blocks of one archive (person rid, archive wid), creating a block's table and its TJBGL
// rows when TJBGL does not know the block yet. Empty on success, else the error; blocks written before
// the failing one stay written. dbKind chooses the dialect of the create statements.
[[nodiscard]] std::string CollectStatistics(CDataAccess& db, int dbKind, const StatisticsList& list,
                                            const std::string& rid, const std::string& wid);

// The statistics table of a block name met in a refresh, with the columns of the headings it last came with.
struct KnownStatisticsTable {
    std::string table;
    std::vector<std::string> headings;
    std::vector<std::string> columns;
};

// The statistics table of each block name met so far in one refresh, so that TJBGL is asked once per block name
// and run rather than once per archive, and a block's column names are made again only when its headings differ
// from the last archive's.
using StatisticsTableCache = std::map<std::string, KnownStatisticsTable, std::less<>>;

// As CollectStatistics, but the data rows' statements are appended to statements instead of being run:
// a caller that writes the blocks of many archives runs them in a few batches. Missing tables are made
// at once. The blocks of the archive stand or fall together: empty on success with every block's rows
// appended; else the error of the failing block, and nothing is appended.
[[nodiscard]] std::string PrepareStatistics(CDataAccess& db, int dbKind, const StatisticsList& list,
                                            const std::string& rid, const std::string& wid,
                                            std::vector<std::string>& statements, StatisticsTableCache& tables);

// Writes the rows PrepareStatistics gave for several archives (one list each) as one batch. When the batch is
// refused, nothing of it is kept and each archive's rows are written again on their own, so that the error of
// every failing archive is appended to failures with the archive's place in perArchive. True when every archive's
// rows are written.
using StatisticsWriteFailures = std::vector<std::pair<std::size_t, std::string>>;
[[nodiscard]] bool WritePreparedStatistics(CDataAccess& db, const std::vector<std::vector<std::string>>& perArchive,
                                           StatisticsWriteFailures& failures);

// Drops every statistics table that TJBGL names, then TJBGL, and creates TJBGL again empty. Empty on
// success, else the error; when the drop fails TJBGL is not made again.
[[nodiscard]] std::string DropStatisticsTables(CDataAccess& db, int dbKind);

} // namespace forms
