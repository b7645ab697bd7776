#include "platform/office/StringItem.h"

#include "platform/text/Gbk.h"

#include <cstdint>

namespace office {
namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    return -1;
}

// The code unit of an escape "_xHHHH_" at the position, or -1.
int EscapeAt(const std::string& text, std::size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') {
        return -1;
    }
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = HexDigit(text[k]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

} // namespace

std::string_view DecodedText(const std::string& text, std::string& scratch) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    scratch = DecodeEscapes(text);
    return scratch;
}

std::string DecodeEscapes(const std::string& text) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int unit = EscapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        std::size_t used = 7;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A character beyond the first plane comes as the two halves of its UTF-16 form.
            const int low = EscapeAt(text, i + 7);
            if (low < 0xDC00 || low > 0xDFFF) {
                out += text[i++]; // a lone half is no character: the text stays as it stands
                continue;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
            used = 14;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += text[i++];
            continue;
        }
        text::AppendUtf8(out, static_cast<char32_t>(cp));
        i += used;
    }
    return out;
}

} // namespace office
