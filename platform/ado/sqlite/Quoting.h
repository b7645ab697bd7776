/*
 * Builds quoted pieces of SQL text by doubling any quote character inside them, so that a name or
 * text cannot end its own quotes early.
 */
#pragma once

#include "platform/ado/sql/SqlLexer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Names and texts spelt into the backend's own SQLite statements.
namespace ado::sqlite {

// The name a"b becomes "a""b", so spaces, keywords and quotes are all allowed in names.
inline std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// The text it's becomes 'it''s'.
inline std::string QuoteText(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// Names a and b give "a","b"; an empty list gives empty text, without brackets.
inline std::string ColumnList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ",") + QuoteName(n);
    }
    return out;
}

inline bool ContainsNoCase(const std::vector<std::string>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return sql::EqualsNoCase(s, name); });
}

} // namespace ado::sqlite
