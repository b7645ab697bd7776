/*
 * Picks the visible columns once, then writes the heading line and each row through the same
 * joiner, so that cells stay under their headings.
 */
#include "common/widgets/ListTableText.h"

std::string BuildListTableText(const std::vector<std::string>& headings, const std::vector<int>& widths,
                               const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> shown;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        // Widths 80, 0, 60 give columns 0 and 2; a heading without a width is left out.
        if (c < widths.size() && widths[c] > 0) {
            shown.push_back(c);
        }
    }
    auto join = [&shown](std::string& out, auto cellAt) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i > 0) {
                out += '\t';
            }
            out += cellAt(shown[i]);
        }
    };
    std::string text;
    join(text, [&headings](std::size_t c) -> const std::string& { return headings[c]; });
    // Static because the lambda below returns a reference to it.
    static const std::string kEmpty;
    for (const auto& row : rows) {
        text += "\r\n";
        join(text, [&row](std::size_t c) -> const std::string& { return c < row.size() ? row[c] : kEmpty; });
    }
    return text;
}
