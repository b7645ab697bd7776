/*
 * Builds SQL text from outside values. SqlQuoteText wraps the escaping of SqlEscapeText, and
 * SqlQuotedList applies it to each item, while FillSqlTemplate inserts values without escaping
 * them. Callers therefore quote or check a value before it goes into a template.
 */
#include "common/db/SqlText.h"

std::string SqlEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}

std::string SqlQuoteText(std::string_view text) {
    return "'" + SqlEscapeText(text) + "'";
}

std::string SqlQuotedList(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        // An empty item still adds two quotes, so after the first item the text is no longer empty
        // and the comma is right.
        if (!out.empty()) {
            out += ',';
        }
        out += SqlQuoteText(item);
    }
    return out;
}

bool IsSqlIdentifier(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string FillSqlTemplate(std::string_view sqlTemplate, const SqlTemplateValues& values) {
    std::string out;
    std::size_t i = 0;
    while (i < sqlTemplate.size()) {
        const std::size_t open = sqlTemplate.find('#', i);
        if (open == std::string_view::npos) {
            break;
        }
        out.append(sqlTemplate, i, open - i);
        const std::size_t close = sqlTemplate.find('#', open + 1);
        // A "#" without a partner ends the scan; the final append copies the text from it onwards.
        if (close == std::string_view::npos) {
            i = open;
            break;
        }
        const std::string_view name = sqlTemplate.substr(open + 1, close - open - 1);
        const std::string* value = nullptr;
        // When a name is listed twice, its first value is used.
        for (const auto& [key, v] : values) {
            if (key == name) {
                value = &v;
                break;
            }
        }
        if (value != nullptr) {
            out += *value;
            // Going on behind the closing "#" keeps the inserted value out of the search. In
            // "a#NF#b" with NF = 7, open is 1, close is 4, i becomes 5, and the result is "a7b".
            i = close + 1;
        } else {
            // Not a place of ours: keep the "#" and look again from the next character, so that
            // "##NF#" still finds "#NF#".
            out += '#';
            i = open + 1;
        }
    }
    out.append(sqlTemplate.substr(std::min(i, sqlTemplate.size())));
    return out;
}
