#pragma once

#include <string>
#include <string_view>

// The Access column types on SQLite. A declared Access type is stored under a name that gives SQLite
// the right affinity (so a MEMO column keeps "007" as text) and, for text, SQLite's own NOCASE collation
// (Access compares text without regard to ASCII case); reading the declared type back gives the field
// type code. Dates are stored as "yyyy-MM-dd[ HH:mm:ss]", which sorts by value under SQLite's own order.
namespace ado::sqlite {

inline constexpr const char* kColumnTextCollation = "NOCASE";
// The collations every connection registers: the pinyin order that statements ask for in their ORDER
// BY, and dates compared by value whatever their text. Files of earlier builds named them in their
// column definitions (see SqliteBackend::UpgradeFileFormat).
inline constexpr const char* kTextCollation = "PINYIN";
inline constexpr const char* kDateCollation = "JETDATE";

// The SQLite column type for an Access type name ("VARCHAR", "MEMO", "DATE", ...) with its optional
// size arguments ("40" or "10,2", empty when none). Names it does not know stay as written.
std::string SqliteColumnType(std::string_view typeName, std::string_view sizeArgs);

struct FieldType {
    int type = 0;         // field data-type code
    long definedSize = 0; // declared width of text, else the storage size
};

// The field type of a declared SQLite column type; type 0 for an empty or unknown declaration.
FieldType FieldTypeOfDeclared(std::string_view declared);

} // namespace ado::sqlite
