#include "org/persons/TypedForms.h"

#include "org/tree/OrgNode.h"

#include <algorithm>

namespace persons {
namespace {

// The code point of the UTF-8 character at the position and its length; a stray byte stands for itself.
char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > text.size()) {
        length = 1;
        return lead;
    }
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return cp;
}

bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' || cp == '\v' || cp == '\f' || cp == 0x00A0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

} // namespace

std::size_t SpaceAt(std::string_view text, std::size_t i) {
    std::size_t length = 0;
    return i < text.size() && IsSpace(CodePointAt(text, i, length)) ? length : 0;
}

std::string TrimmedOfSpaces(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size()) {
        const std::size_t space = SpaceAt(text, first);
        if (space == 0) {
            break;
        }
        first += space;
    }
    // The end of the last character that is no space.
    std::size_t end = first;
    for (std::size_t i = first; i < text.size();) {
        const std::size_t space = SpaceAt(text, i);
        std::size_t length = 0;
        CodePointAt(text, i, length);
        i += space > 0 ? space : length;
        if (space == 0) {
            end = i;
        }
    }
    return std::string(text.substr(first, end - first));
}

std::string WithoutSpaces(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        CodePointAt(text, i, length);
        if (SpaceAt(text, i) == 0) {
            kept.append(text.substr(i, length));
        }
        i += length;
    }
    return kept;
}

std::string IdCardAsSearched(std::string_view typed) {
    std::string id;
    id.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t length = 0;
        const char32_t cp = CodePointAt(typed, i, length);
        if (IsSpace(cp)) {
            // left out
        } else if (cp >= 0xFF10 && cp <= 0xFF19) {
            id += static_cast<char>('0' + (cp - 0xFF10));
        } else if (cp >= 0xFF21 && cp <= 0xFF3A) {
            id += static_cast<char>('A' + (cp - 0xFF21));
        } else if (cp >= 0xFF41 && cp <= 0xFF5A) {
            id += static_cast<char>('a' + (cp - 0xFF41));
        } else {
            id.append(typed.substr(i, length));
        }
        i += length;
    }
    for (char& ch : id) {
        if (ch == 'x') {
            ch = 'X';
        }
    }
    return id;
}

bool IsSameIdCard(std::string_view stored, std::string_view searched) {
    if (stored == searched) {
        return true;
    }
    // Only a number with a lower-case x, a space or a character beyond ASCII has another searched form.
    const bool kept = std::none_of(stored.begin(), stored.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || b <= ' ' || c == 'x';
    });
    return !kept && IdCardAsSearched(stored) == searched;
}

void KeepTypedForms(OrgNode& node) {
    node.MC = TrimmedOfSpaces(node.MC);
    if (node.IsPerson()) {
        node.SFZ = IdCardAsSearched(node.SFZ);
    }
}

} // namespace persons
