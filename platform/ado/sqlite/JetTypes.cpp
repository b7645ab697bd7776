/*
 * Translates column type names in both directions between Access and SQLite. When a column is
 * defined, SqliteColumnType turns the Access name into the declaration to store; when a table is
 * read, FieldTypeOfDeclared takes the first word of that declaration and returns a type code and
 * size. The two sets of name lists form one contract: the first word of each fixed declaration
 * written must be known to the reader, or the column comes back as type 0.
 */
#include "platform/ado/sqlite/JetTypes.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/sql/SqlLexer.h"

#include <cstdlib>

namespace ado::sqlite {
namespace {

constexpr long kDefaultTextWidth = 255;
constexpr long kLongTextSize = 536870910;
constexpr long kLongBinarySize = 1073741823;

bool OneOf(std::string_view upper, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
        if (upper == n) {
            return true;
        }
    }
    return false;
}

// Stops at a space, tab or bracket, so "varchar(40) COLLATE NOCASE" gives "VARCHAR". Text that
// starts with a space gives an empty word.
std::string FirstWord(std::string_view declared) {
    std::size_t end = 0;
    while (end < declared.size() && declared[end] != ' ' && declared[end] != '(' && declared[end] != '\t') {
        ++end;
    }
    return sql::UpperAscii(declared.substr(0, end));
}

// Only the first number counts, since strtol stops at the first character that is no digit:
// "DECIMAL(10,2)" gives 10. "(0)", a negative width or a word in the brackets gives the fallback.
long SizeArgument(std::string_view declared, long fallback) {
    const std::size_t open = declared.find('(');
    if (open == std::string_view::npos) {
        return fallback;
    }
    const long v = std::strtol(std::string(declared.substr(open + 1)).c_str(), nullptr, 10);
    return v > 0 ? v : fallback;
}

} // namespace

std::string SqliteColumnType(std::string_view typeName, std::string_view sizeArgs) {
    const std::string upper = sql::UpperAscii(typeName);
    const std::string size = sizeArgs.empty() ? std::string() : "(" + std::string(sizeArgs) + ")";
    // Columns carry SQLite's own collations only, so that any SQLite tool can check and change the file;
    // the pinyin order is the statements' (TranslateStatement).
    const std::string textCollate = std::string(" COLLATE ") + kColumnTextCollation;
    if (OneOf(upper, {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "CHARACTER", "VARCHAR2", "STRING", "ALPHANUMERIC", "TEXT",
                      "NVARCHAR2"})) {
        // Size "40" gives "VARCHAR(40) COLLATE NOCASE"; no size gives width 255, so a bare TEXT
        // becomes a bounded column here.
        return "VARCHAR" + (size.empty() ? "(" + std::to_string(kDefaultTextWidth) + ")" : size) + textCollate;
    }
    if (OneOf(upper, {"MEMO", "LONGTEXT", "LONGCHAR", "NOTE", "NTEXT", "CLOB"})) {
        // The second word is for SQLite, which gives text affinity to a type containing "TEXT";
        // MEMO alone would get numeric affinity. DATE TEXT, IMAGE BLOB and BIT INTEGER work the
        // same way.
        return "MEMO TEXT" + textCollate;
    }
    if (OneOf(upper, {"DATE", "DATETIME", "TIME", "TIMESTAMP", "SMALLDATETIME"})) {
        return "DATE TEXT";
    }
    if (OneOf(upper, {"IMAGE", "LONGBINARY", "OLEOBJECT", "GENERAL", "BINARY", "VARBINARY", "BLOB"})) {
        return "IMAGE BLOB";
    }
    if (OneOf(upper, {"INT", "INTEGER", "LONG", "INTEGER4", "INT4", "COUNTER", "AUTOINCREMENT", "IDENTITY"})) {
        // The word must be exactly INTEGER: only then does SQLite make a single-column primary key
        // an alias of the rowid, which numbers new rows by itself.
        return "INTEGER";
    }
    if (OneOf(upper, {"SMALLINT", "SHORT", "INTEGER2", "INT2", "BYTE", "TINYINT", "INTEGER1"})) {
        return "SMALLINT";
    }
    if (OneOf(upper, {"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"})) {
        return "BIT INTEGER";
    }
    if (OneOf(upper, {"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "NUMBER"})) {
        return "DOUBLE";
    }
    if (OneOf(upper, {"REAL", "SINGLE", "FLOAT4", "IEEESINGLE"})) {
        return "REAL";
    }
    if (OneOf(upper, {"CURRENCY", "MONEY"})) {
        return "CURRENCY";
    }
    if (OneOf(upper, {"DECIMAL", "NUMERIC", "DEC"})) {
        return "DECIMAL" + size;
    }
    // Keeps the caller's spelling, not the upper-case copy. BIGINT takes this way, and the reader
    // below knows it.
    return std::string(typeName) + size;
}

// The first word alone decides, so the affinity word and the collation do not disturb the result:
// "DATE TEXT" is a date, not text.
FieldType FieldTypeOfDeclared(std::string_view declared) {
    const std::string word = FirstWord(declared);
    if (word.empty()) {
        return {};
    }
    if (OneOf(word, {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "CHARACTER", "VARCHAR2", "STRING", "NVARCHAR2"})) {
        return {adVarWChar, SizeArgument(declared, kDefaultTextWidth)};
    }
    if (word == "TEXT") {
        // A width makes it Access's text column; a bare TEXT is SQLite's unbounded text.
        return declared.find('(') != std::string_view::npos
                   ? FieldType{adVarWChar, SizeArgument(declared, kDefaultTextWidth)}
                   : FieldType{adLongVarWChar, kLongTextSize};
    }
    if (OneOf(word, {"MEMO", "LONGTEXT", "LONGCHAR", "NOTE", "NTEXT", "CLOB"})) {
        return {adLongVarWChar, kLongTextSize};
    }
    if (OneOf(word, {"DATE", "DATETIME", "TIME", "TIMESTAMP", "SMALLDATETIME"})) {
        return {adDate, 8};
    }
    if (OneOf(word, {"IMAGE", "LONGBINARY", "OLEOBJECT", "GENERAL", "BINARY", "VARBINARY", "BLOB"})) {
        return {adLongVarBinary, kLongBinarySize};
    }
    if (OneOf(word,
              {"INT", "INTEGER", "LONG", "INTEGER4", "INT4", "COUNTER", "AUTOINCREMENT", "IDENTITY", "MEDIUMINT"})) {
        return {adInteger, 4};
    }
    if (word == "BIGINT") {
        return {adBigInt, 8};
    }
    // One-byte names give the two-byte type as well, matching the SMALLINT they are stored as.
    if (OneOf(word, {"SMALLINT", "SHORT", "INTEGER2", "INT2", "BYTE", "TINYINT", "INTEGER1"})) {
        return {adSmallInt, 2};
    }
    if (OneOf(word, {"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"})) {
        return {adBoolean, 2};
    }
    if (OneOf(word, {"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "NUMBER"})) {
        return {adDouble, 8};
    }
    if (OneOf(word, {"REAL", "SINGLE", "FLOAT4", "IEEESINGLE"})) {
        return {adSingle, 4};
    }
    if (OneOf(word, {"CURRENCY", "MONEY"})) {
        return {adCurrency, 8};
    }
    if (OneOf(word, {"DECIMAL", "NUMERIC", "DEC"})) {
        return {adNumeric, 19};
    }
    return {};
}

} // namespace ado::sqlite
