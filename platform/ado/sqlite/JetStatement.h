#pragma once

#include "platform/ado/sql/SqlLexer.h"

#include <string>
#include <string_view>
#include <vector>

// Reads statements of the Access dialect for SQLite: date literals, TOP n, the column types of
// CREATE TABLE and the index forms; ALTER TABLE is parsed here and carried out by SqliteDdl.
namespace ado::sqlite {

// One column definition, its type rewritten for SQLite.
struct ColumnDefinition {
    std::string name;
    std::string sqliteType;
    std::string text; // the whole definition as SQLite reads it
    bool notNull = false;
    bool hasDefault = false;
    bool primaryKey = false;
    bool unique = false;
};

struct AlterTable {
    enum class Op { None, AddColumn, AddConstraint, AlterColumn, DropColumn, DropConstraint };
    Op op = Op::None;
    std::string table;
    ColumnDefinition column;    // AddColumn, AlterColumn
    std::string columnName;     // DropColumn
    std::string constraintName; // AddConstraint, DropConstraint
    bool primaryKey = false;    // AddConstraint: PRIMARY KEY, else UNIQUE
    std::vector<std::string> keyColumns;
};

// The SQLite form of a statement that is not an ALTER TABLE.
std::string TranslateStatement(std::string_view sql);

// Reads an ALTER TABLE statement; op None when the statement is no ALTER TABLE of the forms above
// (it then runs as SQLite reads it).
AlterTable ParseAlterTable(std::string_view sql);

// Rewrites one column definition (name, type, constraints).
ColumnDefinition RewriteColumnDefinition(const sql::Tokens& tokens);

// Marks an index that stands for a primary-key constraint; kept in the stored CREATE INDEX text.
inline constexpr const char* kPrimaryKeyMarker = "/*primary key*/";

} // namespace ado::sqlite
