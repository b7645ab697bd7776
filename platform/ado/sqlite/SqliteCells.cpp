/*
 * Carries values between SQLite statements and the ADO side. Reading goes by what each cell holds,
 * since SQLite lets a column hold any storage class; the column's type code decides just whether
 * text is tried as a date. DescribeColumns takes the types from the declarations and flags the
 * columns that got none, whose types can then be found from their values with TypeOfValue or
 * TypeFromValues. The functions that read a cell need the statement to stand on a row.
 */
#include "platform/ado/sqlite/SqliteCells.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/sqlite/JetTypes.h"

namespace ado::sqlite {

using detail::ColumnInfo;
using detail::ResultTable;

// The cell's own storage class picks the kind of the result, so an integer stored in a date column
// comes back as an integer, not a date.
Variant ReadCell(sqlite3_stmt* stmt, int i, int type) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // The length is asked for after sqlite3_column_text, so it counts the bytes of the UTF-8
        // text that p points to, and a zero byte inside the text does not cut it short.
        std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (IsDateType(type)) {
            if (std::optional<DateTime> dt = DateTime::Parse(text)) {
                return Variant(*dt);
            }
        }
        // Text that does not parse as a date is still handed over as text, even in a date column.
        return Variant(text);
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
        // SQLite gives a null pointer for a blob of length zero; the cell still becomes empty
        // Bytes rather than a null value.
        return Variant(p != nullptr ? Bytes(p, p + n) : Bytes());
    }
    default:
        return Variant();
    }
}

int BindValue(sqlite3_stmt* stmt, int index, const Variant& value) {
    switch (value.GetKind()) {
    case Variant::Kind::Null:
        return sqlite3_bind_null(stmt, index);
    case Variant::Kind::Integer:
        return sqlite3_bind_int64(stmt, index, value.AsInteger());
    case Variant::Kind::Double:
        return sqlite3_bind_double(stmt, index, value.AsDouble());
    case Variant::Kind::Date: {
        const std::string text = value.AsDate().ToText();
        // The text is a local of this block, so SQLite must take its own copy (SQLITE_TRANSIENT).
        // Text and blobs below are bound in place.
        return sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    case Variant::Kind::Text:
        return sqlite3_bind_text64(stmt, index, value.AsText().data(), value.AsText().size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    case Variant::Kind::Bytes:
        return sqlite3_bind_blob64(stmt, index, value.AsBytes().data(), value.AsBytes().size(), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

void PushCell(detail::CellStore& cells, sqlite3_stmt* stmt, int i, int type) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        cells.PushInteger(sqlite3_column_int64(stmt, i));
        return;
    case SQLITE_FLOAT:
        cells.PushDouble(sqlite3_column_double(stmt, i));
        return;
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const std::string_view text(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (IsDateType(type)) {
            cells.PushDateText(text);
        } else {
            cells.PushText(text);
        }
        return;
    }
    case SQLITE_BLOB:
        cells.Push(ReadCell(stmt, i, type));
        return;
    default:
        cells.PushNull();
        return;
    }
}

// Text and dates take the default branch: the answer is true but info stays as the caller filled
// it, so a caller has to set the text type beforehand.
bool TypeOfValue(ColumnInfo& info, Variant::Kind kind) {
    switch (kind) {
    case Variant::Kind::Integer:
        info.type = adInteger;
        info.definedSize = 4;
        return true;
    case Variant::Kind::Double:
        info.type = adDouble;
        info.definedSize = 8;
        return true;
    case Variant::Kind::Bytes:
        info.type = adLongVarBinary;
        info.definedSize = 1073741823;
        return true;
    case Variant::Kind::Null:
        return false;
    default:
        return true;
    }
}

void TypeFromValues(ResultTable& r, std::size_t col) {
    ColumnInfo& info = r.columns[col];
    // Text is set first because TypeOfValue leaves it standing for text and for columns of nulls.
    // With the values null, 3, 2.5 the second row settles the type as adInteger, and 2.5 is not
    // looked at.
    info.type = adVarWChar;
    info.definedSize = kExpressionTextWidth;
    for (std::size_t row = 0; row < r.RowCount(); ++row) {
        if (TypeOfValue(info, r.cells.KindAt(row, col))) {
            return;
        }
    }
}

std::vector<ColumnInfo> DescribeColumns(sqlite3_stmt* stmt, std::vector<bool>& typeFromValues) {
    std::vector<ColumnInfo> columns;
    typeFromValues.clear();
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = sqlite3_column_name(stmt, i);
        const char* declared = sqlite3_column_decltype(stmt, i);
        // An expression has no declared type and SQLite returns null for it, which is passed on as
        // an empty declaration.
        const FieldType ft = FieldTypeOfDeclared(declared != nullptr ? declared : "");
        c.type = ft.type;
        c.definedSize = ft.definedSize;
        if (const char* table = sqlite3_column_table_name(stmt, i)) {
            c.baseTable = table;
        }
        if (const char* origin = sqlite3_column_origin_name(stmt, i)) {
            c.baseColumn = origin;
        }
        typeFromValues.push_back(c.type == 0);
        columns.push_back(std::move(c));
    }
    return columns;
}

// Ask before the cell is read as another type: after a conversion SQLite leaves the answer of
// sqlite3_column_type undefined.
Variant::Kind KindOfColumn(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Variant::Kind::Integer;
    case SQLITE_FLOAT:
        return Variant::Kind::Double;
    case SQLITE_TEXT:
        return Variant::Kind::Text;
    case SQLITE_BLOB:
        return Variant::Kind::Bytes;
    default:
        return Variant::Kind::Null;
    }
}

std::size_t CellBytes(sqlite3_stmt* stmt, int i) {
    constexpr std::size_t kSlot = 16;
    const int type = sqlite3_column_type(stmt, i);
    // A text of 4 bytes counts as 16 + 4 = 20, an integer or a null as 16.
    return kSlot +
           (type == SQLITE_TEXT || type == SQLITE_BLOB ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)) : 0);
}
} // namespace ado::sqlite
