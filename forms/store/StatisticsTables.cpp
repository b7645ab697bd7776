/*
 * Writes the table blocks of forms into database tables, one table for each block name, with TJBGL
 * as the catalogue that leads from the block name to the table and describes its columns. A
 * block's first three rows hold widths, formats and headings, and the data follows.
 * CollectStatistics writes the rows at once, while PrepareStatistics makes missing tables but only
 * returns the row statements, which WritePreparedStatistics then runs for many archives together.
 * Table and column names go into the SQL unquoted, so they are held to a small set of characters.
 */
#include "forms/store/StatisticsTables.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/CSchemaBuilder.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/schema/CSchemaUpgrader.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace forms {

namespace {

constexpr std::string_view kTablePrefix = "LSB_";
constexpr int kMaxColumnWidth = 255;
constexpr std::size_t kWidthsRow = 0;
constexpr std::size_t kFormatsRow = 1;
constexpr std::size_t kHeadingsRow = 2;
constexpr std::size_t kFirstDataRow = 3;
// The text places stand in quotes, so their values must be escaped first. XH, KD and DQFS stand
// bare and must be filled with numbers.
constexpr const char* kDefinitionRow = "insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) values "
                                       "('#LSID#','#BM#','#BZYM#',#XH#,'#ZDM#','#ZDZYM#',#KD#,#DQFS#)";

// Lower-case letters do not pass either, so KeepNameChars drops them and IsStatisticsTableName
// refuses a name that has one.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string KeepNameChars(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), IsNameChar);
    return out;
}

// The create statements are only built here, never run on this object: it just carries the dialect.
// Jet files and the data service speak the Access dialect unless they say otherwise.
int DialectOf(int dbKind) {
    return (dbKind == kDbSqlServer || dbKind == kDbOracle) ? dbKind : kDbAccessOdbc;
}

std::string BuildCreateStatements(int dbKind, const ColumnDefs& defs, std::vector<std::string>& statements) {
    CAdoDatabase dialect;
    dialect.m_iDbType = DialectOf(dbKind);
    return CSchemaBuilder(dialect).BuildScript(defs, statements, CSchemaBuilder::kCreateTables);
}

// Rows may be shorter than the headings, and a missing text reads as empty. The empty string is
// static because a reference to it is returned.
const std::string& TextAt(const std::vector<std::string>& row, std::size_t i) {
    static const std::string empty;
    return i < row.size() ? row[i] : empty;
}

// Makes the table and its TJBGL rows in one batch, and answers the error or an empty string. The
// block must have its three leading rows, and columns must hold a name for each heading.
std::string CreateTable(CDataAccess& db, int dbKind, const StatTableRef& block, const std::string& table,
                        const std::vector<std::string>& columns) {
    const auto& widths = block.rows[kWidthsRow];
    const auto& formats = block.rows[kFormatsRow];
    const auto& headings = block.rows[kHeadingsRow];
    ColumnDefs defs = {{table, "LSID", "C", 40, false, true},
                       {table, "RID", "C", 40, true, false},
                       {table, "WID", "C", 40, true, false}};
    std::vector<std::string> definitions;
    for (std::size_t j = 0; j < headings.size(); ++j) {
        const int width = CFuncString::StringToInt(TextAt(widths, j));
        // The column takes ten characters for each unit of width, up to the limit: width 12 gives
        // 120, width 30 gives 255 and not 300. TJBGL keeps the width as the block states it.
        defs.push_back({table, columns[j], "C", std::min(width * 10, kMaxColumnWidth), true, false});
        definitions.push_back(
            FillSqlTemplate(kDefinitionRow, {{"LSID", NewGuidString()},
                                             {"BM", table},
                                             {"BZYM", SqlEscapeText(block.name)},
                                             {"XH", std::to_string(j + 1)},
                                             {"ZDM", columns[j]},
                                             {"ZDZYM", SqlEscapeText(headings[j])},
                                             {"KD", std::to_string(width)},
                                             {"DQFS", std::to_string(CFuncString::StringToInt(TextAt(formats, j)))}}));
    }
    std::vector<std::string> statements;
    std::string error = BuildCreateStatements(dbKind, defs, statements);
    if (!error.empty()) {
        return error;
    }
    // The TJBGL rows follow the create statements in the batch, so the catalogue names the table
    // only after it has been made.
    statements.insert(statements.end(), definitions.begin(), definitions.end());
    return db.ExecuteBatch(statements) ? std::string() : db.m_strError;
}

// Builds one insert for each data row and runs nothing. Each row gets a new LSID, while RID and
// WID tie it to its record, so two rows with equal texts remain two rows.
std::vector<std::string> RowStatements(const StatTableRef& block, const std::string& table,
                                       const std::vector<std::string>& columns, const std::string& rid,
                                       const std::string& wid) {
    std::vector<std::string> statements;
    for (std::size_t i = kFirstDataRow; i < block.rows.size(); ++i) {
        const auto& texts = block.rows[i];
        std::string names = "LSID,RID,WID";
        std::string values = "'" + NewGuidString() + "','" + SqlEscapeText(rid) + "','" + SqlEscapeText(wid) + "'";
        // A row with more texts than headings has nothing to put them in.
        for (std::size_t j = 0; j < std::min(texts.size(), columns.size()); ++j) {
            // Names and values grow in step. A row with fewer texts than headings leaves the
            // remaining columns out of its statement.
            names += "," + columns[j];
            values += "," + SqlQuoteText(texts[j]);
        }
        statements.push_back("insert into " + table + " (" + names + ") values (" + values + ")");
    }
    return statements;
}

// The table of the block, made when TJBGL does not know the block yet; empty and the error otherwise.
std::string TableOfBlock(CDataAccess& db, int dbKind, const StatTableRef& block,
                         const std::vector<std::string>& columns, std::string& error) {
    std::string table = db.QueryValue("select bm from TJBGL where BZYM='" + SqlEscapeText(block.name) + "'");
    if (table.empty()) {
        table = StatisticsTableName(block.name);
        error = CreateTable(db, dbKind, block, table, columns);
    } else if (!IsStatisticsTableName(table)) {
        error = "统计表名称无效：" + table;
    }
    return error.empty() ? table : std::string();
}

} // namespace

void AddStatTable(StatisticsList& list, const std::string& name, const BlockRows& rows) {
    // A block with only its three leading rows carries no data and is not kept.
    if (rows.size() > kFirstDataRow) {
        list.push_back({rows, name});
    }
}

std::string StatisticsTableName(std::string_view blockName) {
    return std::string(kTablePrefix) + KeepNameChars(CFuncString::GetPinyinInitials(blockName));
}

bool IsStatisticsTableName(std::string_view name) {
    // Something must follow the prefix: LSB_AB1 passes, while LSB_ alone and LSB_ab do not.
    return name.size() > kTablePrefix.size() && name.substr(0, kTablePrefix.size()) == kTablePrefix &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTablePrefix.size()), name.end(), IsNameChar);
}

// Derives a column name for each heading, in order, from the headings alone, so the same headings
// give the same names on each call. The result has as many names as there are headings, which
// CreateTable relies on when it indexes both together.
std::vector<std::string> StatisticsColumnNames(const std::vector<std::string>& headings) {
    // The table's own three columns count as taken from the start, so a heading that comes out as
    // RID becomes RID_2.
    std::set<std::string> taken = {"LSID", "RID", "WID"};
    std::vector<std::string> names;
    for (std::size_t j = 0; j < headings.size(); ++j) {
        std::string name = KeepNameChars(CFuncString::GetPinyinInitials(headings[j]));
        if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
            // A name can't be empty or begin with a digit, so the heading's position takes its
            // place: the third heading becomes C3.
            name = "C" + std::to_string(j + 1);
        }
        std::string unique = name;
        // The number rises until the name is free. Three headings that all come out as XM give XM,
        // XM_2 and XM_3.
        for (int n = 2; taken.count(unique) != 0; ++n) {
            unique = name + "_" + std::to_string(n);
        }
        taken.insert(unique);
        names.push_back(unique);
    }
    return names;
}

// Works block by block and stops at the first error, which it returns; blocks handled before it
// have already been written.
std::string CollectStatistics(CDataAccess& db, int dbKind, const StatisticsList& list, const std::string& rid,
                              const std::string& wid) {
    for (const StatTableRef& block : list) {
        // Besides skipping blocks without data, this makes sure that the heading row read next
        // exists.
        if (block.rows.size() <= kFirstDataRow) {
            continue;
        }
        const std::vector<std::string> columns = StatisticsColumnNames(block.rows[kHeadingsRow]);
        std::string error;
        const std::string table = TableOfBlock(db, dbKind, block, columns, error);
        if (!error.empty()) {
            return error;
        }
        if (!db.ExecuteBatch(RowStatements(block, table, columns, rid, wid))) {
            return db.m_strError;
        }
    }
    return {};
}

// Builds the row statements of one archive for a later write. Only TableOfBlock uses the database
// here, and the cache spares that query for a block name met before, so one cache should serve a
// whole run on the same database.
std::string PrepareStatistics(CDataAccess& db, int dbKind, const StatisticsList& list, const std::string& rid,
                              const std::string& wid, std::vector<std::string>& statements,
                              StatisticsTableCache& tables) {
    // Gathered apart from the caller's list, so an error in a later block adds none of this
    // archive's statements. Tables already made and cache entries stay.
    std::vector<std::string> archive;
    for (const StatTableRef& block : list) {
        if (block.rows.size() <= kFirstDataRow) {
            continue;
        }
        const std::vector<std::string>& headings = block.rows[kHeadingsRow];
        auto known = tables.find(block.name);
        if (known == tables.end()) {
            std::vector<std::string> columns = StatisticsColumnNames(headings);
            std::string error;
            std::string table = TableOfBlock(db, dbKind, block, columns, error);
            if (!error.empty()) {
                return error;
            }
            known =
                tables.emplace(block.name, KnownStatisticsTable{std::move(table), headings, std::move(columns)}).first;
        } else if (known->second.headings != headings) {
            // Forms may use one block name with other headings. The table stays the block's own,
            // and only the column names are worked out again; the entry then holds the latest
            // headings.
            known->second.headings = headings;
            known->second.columns = StatisticsColumnNames(headings);
        }
        std::vector<std::string> rows = RowStatements(block, known->second.table, known->second.columns, rid, wid);
        std::move(rows.begin(), rows.end(), std::back_inserter(archive));
    }
    std::move(archive.begin(), archive.end(), std::back_inserter(statements));
    return {};
}

// Tries all archives in one batch first, and goes through them singly only if that fails, so that
// one bad archive doesn't hold back the others. If the second of three is refused, the first and
// third are written, failures gains index 1 with its error, and the answer is false. New failures
// are added to those already in the list.
bool WritePreparedStatistics(CDataAccess& db, const std::vector<std::vector<std::string>>& perArchive,
                             StatisticsWriteFailures& failures) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& rows : perArchive) {
        all.insert(all.end(), rows.begin(), rows.end());
    }
    if (all.empty() || db.ExecuteBatch(all)) {
        return true;
    }
    bool written = true;
    for (std::size_t i = 0; i < perArchive.size(); ++i) {
        // The same statements run a second time here, which relies on the failed batch having left
        // none of its rows behind.
        if (!db.ExecuteBatch(perArchive[i])) {
            failures.emplace_back(i, db.m_strError);
            written = false;
        }
    }
    return written;
}

// Drops the statistics tables named in TJBGL, then TJBGL itself, and makes TJBGL anew and empty.
// The block tables are not made again here; TableOfBlock makes each when its block next comes.
std::string DropStatisticsTables(CDataAccess& db, int dbKind) {
    std::vector<std::string> statements;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // When the query fails, as it does if TJBGL doesn't exist, nothing is listed for dropping and
    // the work goes on to the create step.
    if (db.OpenRecordset("select distinct bm from TJBGL", rs)) {
        std::vector<std::string> tables;
        // The names are copied out and the recordset closed before any table is dropped.
        CollectFirstColumn(rs, tables);
        rs->Close();
        for (const std::string& table : tables) {
            // A name that doesn't have the form of a statistics table is passed over, so a stray
            // TJBGL row can't get another table dropped.
            if (IsStatisticsTableName(table)) {
                statements.push_back("delete from " + table);
                statements.push_back("drop table " + table);
            }
        }
        statements.push_back("delete from TJBGL");
        statements.push_back("drop table TJBGL");
    }
    if (!db.ExecuteBatch(statements)) {
        return db.m_strError;
    }
    CSchemaUpgrader upgrader;
    // The definition comes from the schema upgrader, so the new TJBGL has the same columns as the
    // one made there.
    upgrader.DefineTJBGL();
    std::vector<std::string> create;
    if (std::string error = BuildCreateStatements(dbKind, upgrader.m_arrDefinitions, create); !error.empty()) {
        return error;
    }
    // This batch runs after the drop has finished, so an error here can leave the database without
    // TJBGL.
    return db.ExecuteBatch(create) ? std::string() : db.m_strError;
}

} // namespace forms
