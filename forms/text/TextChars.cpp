/*
 * Prepares text for layout: WithLineBreaks settles the line breaks, then SplitCharacters cuts the
 * result into one string per code point.
 */
#include "forms/text/TextChars.h"

#include "platform/text/Gbk.h"

namespace forms {

std::string WithLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has no partner and is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else if (text[i] != '\r') {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::vector<std::string> SplitCharacters(std::string_view utf8) {
    std::vector<std::string> chars;
    chars.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        text::NextCodePoint(utf8, pos);
        // Should the decoder not advance, one byte is taken as a character so that the loop ends.
        if (pos == start) {
            ++pos;
        }
        chars.emplace_back(utf8.substr(start, pos - start));
    }
    return chars;
}

} // namespace forms
