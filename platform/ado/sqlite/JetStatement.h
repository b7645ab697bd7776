#pragma once

#include "platform/ado/sql/SqlLexer.h"

#include <string>
#include <string_view>
#include <vector>

// Reads statements of the Access dialect for SQLite: date literals, TOP n, the column types of
// CREATE TABLE and the index forms; ALTER TABLE is parsed here and carried out by the backend.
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
    bool wellFormed = true; // a name, at most a type, then constraints only
};

struct AlterTable {
    // Invalid: an ALTER TABLE of one of the forms below with more or other words than the form allows.
    enum class Op { None, AddColumn, AddConstraint, AlterColumn, DropColumn, DropConstraint, Invalid };
    Op op = Op::None;
    std::string table;
    ColumnDefinition column;    // AddColumn, AlterColumn
    std::string columnName;     // DropColumn
    std::string constraintName; // AddConstraint, DropConstraint
    bool primaryKey = false;    // AddConstraint: PRIMARY KEY, else UNIQUE
    std::vector<std::string> keyColumns;
};

// The SQLite form of a statement that is not an ALTER TABLE. Queries and changes sort text in pinyin
// order (every ORDER BY term names the pinyin collation) and compare dates written in a text literal by
// their value (such a literal next to a comparison names the date collation).
std::string TranslateStatement(std::string_view sql);

// The message of Access for an ALTER TABLE it cannot read.
inline constexpr const char* kAlterSyntaxError = "ALTER TABLE 语句的语法错误。";

// Reads an ALTER TABLE statement; op None when the statement is no ALTER TABLE of the forms above
// (it then runs as SQLite reads it).
AlterTable ParseAlterTable(std::string_view sql);

// A translated SELECT that reads one table, with that table's rowid added as its last column; empty
// when the statement is of a form whose rows have no single row behind them (DISTINCT, grouping,
// aggregates, compound selects).
std::string WithRowIdColumn(std::string_view translated);
// The text of such a SELECT from its FROM on; empty for any other statement.
std::string FromClauseOfSingleRowSelect(std::string_view translated);

// Definitions written by earlier builds named our own collations; these texts name SQLite's instead.
bool NamesOwnCollation(std::string_view definition);
std::string WithBuiltInCollations(std::string_view definition);

// Rewrites one column definition (name, type, constraints).
ColumnDefinition RewriteColumnDefinition(const sql::Tokens& tokens);

// Marks an index that stands for a primary-key constraint; kept in the stored CREATE INDEX text.
inline constexpr const char* kPrimaryKeyMarker = "/*primary key*/";

} // namespace ado::sqlite
