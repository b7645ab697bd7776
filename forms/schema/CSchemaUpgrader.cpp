#include "forms/schema/CSchemaUpgrader.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/CSchemaBuilder.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/schema/SchemaTables.h"

#include <algorithm>

namespace {

constexpr const char* kNoColumns = "没有获到得数据库的字段列表！";
constexpr const char* kMigrationLogInsert = "insert into AL01 (ID,LX,XH,NR) values ('#ID#',#LX#,#XH#,'#NR#')";
constexpr int kSchemaLogKind = 1;
constexpr const char* kUnsafeColumnName = "字段名不是有效的标识符，无法删除：";

struct FoundColumn {
    std::string table;
    std::string column;
};

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Builds the statements of the definitions in a mode and runs them as one batch; the builder's or the
// database's error text, or empty.
std::string RunScript(CAdoDatabase& db, const ColumnDefs& defs, int mode) {
    CSchemaBuilder builder(db);
    std::vector<std::string> statements;
    std::string error = builder.BuildScript(defs, statements, mode);
    if (!error.empty()) {
        return error;
    }
    if (!db.ExecuteBatch(statements)) {
        return db.m_strError;
    }
    return {};
}

} // namespace

void CSchemaUpgrader::BuildMigrations(CAdoDatabase& db) {
    const std::string textType = CSchemaBuilder(db).GetTypeCode("C");
    // The attachment rows of a table cell are looked up by the cell (PID): without the index each look-up read
    // every page picture row of the organisation. A file whose log was lost runs the migrations again: an Access
    // kind file keeps the index it has.
    const bool accessKind = db.m_iDbType == kDbJet || db.m_iDbType == kDbAccessOdbc;
    m_arrStatements = {"ALTER TABLE AD01 ALTER COLUMN ZWRQ " + textType + "(10) NULL",
                       std::string(accessKind ? "CREATE INDEX IF NOT EXISTS" : "CREATE INDEX") +
                           " IX_AD03_PID ON AD03 (PID)"};
}

void CSchemaUpgrader::DefineTJBGL() {
    m_arrDefinitions = schema::TableDefinitions("TJBGL");
}

std::string CSchemaUpgrader::Upgrade(CAdoDatabase& db) {
    // A data file of an earlier build first becomes a file every SQLite tool can read (rows kept).
    if (!db.UpgradeFileFormat()) {
        return db.m_strError;
    }
    std::string result = CheckTables(db);
    result += RunMigrations(db);
    return result;
}

std::string CSchemaUpgrader::CheckTables(CAdoDatabase& db) {
    m_arrDefinitions = schema::CheckedDefinitions();
    std::vector<std::string> tables;
    std::vector<std::string> columnTables;
    std::vector<std::string> columns;
    db.GetSchema(tables, columnTables, columns, schema::kCheckedTableFilter);
    if (columns.empty()) {
        return kNoColumns;
    }
    // Names decide, not counts: a column missing under another name is still added, and the column
    // that stands in its place is dropped as an extra one.
    std::vector<FoundColumn> extra;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        extra.push_back({columnTables[i], columns[i]});
    }
    ColumnDefs missing;
    for (const ColumnDef& def : m_arrDefinitions) {
        auto found = std::find_if(extra.begin(), extra.end(), [&](const FoundColumn& c) {
            return c.table == def.strTable && c.column == def.strColumn;
        });
        if (found != extra.end()) {
            extra.erase(found);
        } else {
            missing.push_back(def);
        }
    }
    if (missing.empty() && extra.empty()) {
        return {};
    }
    // Whole tables first, each with its key, then the single columns.
    for (;;) {
        auto absent = std::find_if(missing.begin(), missing.end(),
                                   [&](const ColumnDef& d) { return !Contains(tables, d.strTable); });
        if (absent == missing.end()) {
            break;
        }
        const std::string table = absent->strTable;
        ColumnDefs create;
        ColumnDefs rest;
        for (const ColumnDef& d : missing) {
            (d.strTable == table ? create : rest).push_back(d);
        }
        missing = rest;
        const std::string error = RunScript(db, create, CSchemaBuilder::kCreateTables);
        if (!error.empty()) {
            return error;
        }
        tables.push_back(table);
    }
    std::string error = RunScript(db, missing, CSchemaBuilder::kAddColumns);
    if (!error.empty()) {
        return error;
    }
    // Names read out of the file go into the drop statements only when they are plain identifiers: a
    // column named "WID X" must not become "drop column WID X", which names another column.
    ColumnDefs drops;
    std::string refused;
    for (const FoundColumn& c : extra) {
        if (IsSqlIdentifier(c.table) && IsSqlIdentifier(c.column)) {
            drops.push_back(ColumnDef{c.table, c.column, "C", 0, true, false});
        } else {
            refused += std::string(refused.empty() ? "" : "\r\n") + kUnsafeColumnName + c.table + "." + c.column;
        }
    }
    error = RunScript(db, drops, CSchemaBuilder::kDropColumns);
    return error.empty() ? refused : error;
}

std::string CSchemaUpgrader::RunMigrations(CAdoDatabase& db) {
    BuildMigrations(db);
    const int applied =
        CFuncString::StringToInt(db.QueryValue("select count(*) from AL01 where lx=" + std::to_string(kSchemaLogKind)));
    const int count = static_cast<int>(m_arrStatements.size());
    if (applied >= count) {
        return {};
    }
    for (int n = std::max(applied, 0) + 1; n <= count; ++n) {
        const std::string& statement = m_arrStatements[static_cast<std::size_t>(n - 1)];
        if (!db.Execute(statement)) {
            return statement;
        }
        const std::string log = FillSqlTemplate(kMigrationLogInsert, {{"ID", NewGuidString()},
                                                                      {"LX", std::to_string(kSchemaLogKind)},
                                                                      {"XH", std::to_string(n)},
                                                                      {"NR", SqlEscapeText(statement)}});
        if (!db.Execute(log)) {
            return log;
        }
    }
    return {};
}
