#pragma once

#include <sqlite3.h>

#include <string_view>

// The comparisons of Access on SQLite, registered on every connection: text without regard to ASCII
// case and Chinese in pinyin (GBK) order; dates by their value whichever way the text writes them.
namespace ado::sqlite {

int CompareText(std::string_view a, std::string_view b);
int CompareDateText(std::string_view a, std::string_view b);

// Registers both collations and the date functions of Access (date(), time() and now() in local time).
int RegisterJetFunctions(sqlite3* db);

} // namespace ado::sqlite
