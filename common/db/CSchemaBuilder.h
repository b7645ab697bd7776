#pragma once

#include "common/db/ColumnDef.h"

#include <string>
#include <vector>

class CAdoDatabase;

// Turns column definitions into the DDL statements of the open database's dialect (SQL Server,
// Oracle or Access, by the database kind) and looks up keys in its catalogue. It only builds text: the
// caller runs the statements as one batch on the same database object. Bound to one CAdoDatabase.
class CSchemaBuilder {
public:
    enum Mode { kCreateTables = 0, kAddColumns = 1, kDropTables = 2, kDropColumns = 3 };

    explicit CSchemaBuilder(CAdoDatabase& db) : m_db(db) {}

    // Empties the statement list (unless the definitions are empty) and fills it; returns the
    // messages of definitions without a type name, joined by "\r\n" (empty: success).
    [[nodiscard]] std::string BuildScript(const ColumnDefs& defs, std::vector<std::string>& statements, int mode);
    [[nodiscard]] std::string BuildAddColumn(const ColumnDef& def, std::vector<std::string>& statements);
    [[nodiscard]] std::string BuildCreateTable(const ColumnDefs& defs, std::vector<std::string>& statements);
    [[nodiscard]] std::string BuildDropTable(const ColumnDef& def, std::vector<std::string>& statements);
    [[nodiscard]] std::string BuildDropColumn(const ColumnDef& def, std::vector<std::string>& statements);
    // "<column> <type>[ not null]": the column clause of a create statement.
    std::string BuildNullClause(const ColumnDef& def) const;
    static std::string GetAddColumnTemplate();

    // The type name of a letter for a database kind, the width written into the C names.
    static std::string GetTypeName(int iDbType, const std::string& strCode, int nWidth);
    // The base type name of a letter for this database's kind, without width.
    std::string GetTypeCode(const std::string& strCode) const;
    static std::string GetNowFunction(int iDbType);

    // Appends the statements that make the definition's column part of its table's primary key;
    // returns what GetPrimaryKey returned.
    [[nodiscard]] std::string BuildAddKeyColumn(const ColumnDef& def, std::vector<std::string>& statements);
    // The name and columns of a table's primary key; returns the empty text or the error text.
    [[nodiscard]] std::string GetPrimaryKey(int iDbType, const std::string& strTable, std::string& strKeyName,
                                            std::vector<std::string>& arrKeyColumns);
    // SQL Server only: the name of a column's default constraint.
    [[nodiscard]] std::string GetDefaultConstraintName(int iDbType, const std::string& strTable,
                                                       const std::string& strColumn, std::string& strConstraint);

private:
    CAdoDatabase& m_db;
};

// The texts as a comma-separated list of quoted items ('a','b','c'), quotes inside an item doubled.
std::string JoinQuotedList(const std::vector<std::string>& items);
