#pragma once

#include "platform/ado/core/Backend.h"
#include "platform/ado/core/Variant.h"

#include <sqlite3.h>

#include <cstddef>
#include <vector>

// The cells of SQLite's rows as the stand-in's values and columns, for the statements and the blobs of the
// Access-kind backend.
namespace ado::sqlite {

// The width an expression's column of text is given (it declares none).
inline constexpr long kExpressionTextWidth = 255;

// A kept statement lets go of its values and is ready again however its run ends.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// The value of a cell of the current row, as its column's type (an ADO type code) reads it.
Variant ReadCell(sqlite3_stmt* stmt, int i, int type);

// Binds the value in the statement's place; the value must outlive the statement's steps (it is read in place).
int BindValue(sqlite3_stmt* stmt, int index, const Variant& value);

// ReadCell straight into the store, without a value in between.
void PushCell(detail::CellStore& cells, sqlite3_stmt* stmt, int i, int type);

// The type of a column without a declared type (an expression) from a value it holds; false for a null,
// which tells nothing.
bool TypeOfValue(detail::ColumnInfo& info, Variant::Kind kind);

// The type of a column without a declared type from the first value it holds that is not null; text
// when there is none.
void TypeFromValues(detail::ResultTable& r, std::size_t col);

// The columns of a prepared statement with the types their declarations give; typeFromValues is set for
// the columns that declare none.
std::vector<detail::ColumnInfo> DescribeColumns(sqlite3_stmt* stmt, std::vector<bool>& typeFromValues);

// The kind of value a cell of the current row holds, without reading it.
Variant::Kind KindOfColumn(sqlite3_stmt* stmt, int i);

// The bytes a cell of the current row takes once read: its slot, and its text or blob.
std::size_t CellBytes(sqlite3_stmt* stmt, int i);

} // namespace ado::sqlite
