/*
 * Copies the text byte by byte, writing each single quote twice: it's becomes it''s. The caller
 * supplies the enclosing quotes.
 */
#include "forms/util/SqlText.h"

namespace forms {

std::string EscapeSqlText(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out.push_back(c);
        if (c == '\'') {
            out.push_back('\'');
        }
    }
    return out;
}

} // namespace forms
