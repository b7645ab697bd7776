/*
 * Brings typed text into the form in which it is stored and searched. A small UTF-8 reader hands
 * over one character at a time, to be classed as a space, a zero-width space or an apostrophe, and
 * the trimming, name, text and number functions build on it. KeptField picks one of them by
 * column, and KeepTypedForms runs that choice over a table of record members, so that a whole
 * record and a single field come out alike. Positions are byte offsets and have to stand at the
 * start of a character.
 */
#include "org/persons/TypedForms.h"

#include "org/tree/OrgNode.h"

#include <algorithm>

namespace persons {
namespace {

// The code point of the UTF-8 character at the position and its length; a stray byte stands for itself.
char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as single bytes, so a caller stepping by
    // length never runs past the end.
    if (length == 1 || i + length > text.size()) {
        length = 1;
        return lead;
    }
    // The mask strips the length bits of the lead byte, and each further byte adds six bits: E3 80
    // 80 starts as 3 and becomes 0x3000, the ideographic space.
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return cp;
}

// The spaces that take no room: a plain space in their place would add one.
bool IsZeroWidth(char32_t cp) {
    return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF;
}

bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n' || cp == '\v' || cp == '\f' || cp == 0x00A0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || IsZeroWidth(cp) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// The apostrophes that spreadsheet exports put before digits to keep them as text.
bool IsApostrophe(char32_t cp) {
    return cp == '\'' || cp == 0xFF07 || cp == 0x2018;
}

// The text with every space beyond ASCII left out (dropped) or made a plain space.
std::string WithPlainSpaces(std::string_view text, bool dropped) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const char32_t cp = CodePointAt(text, i, length);
        // ASCII spaces, tabs and line breaks pass unchanged in both modes; trimming them is left
        // to the caller.
        if (cp < 0x80 || !IsSpace(cp)) {
            kept.append(text.substr(i, length));
        } else if (!dropped && !IsZeroWidth(cp)) {
            kept += ' ';
        }
        i += length;
    }
    return kept;
}

} // namespace

// CodePointAt fills length while the condition is evaluated, before the result is chosen. A
// position at or past the end gives 0, the same as a character that is no space.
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
    // Goes forward because a character's length is read from its first byte. The end moves only
    // past characters that are no space, so inner spaces stay: " a b " gives first 1 and end 4,
    // hence "a b". A text of spaces alone leaves end at first and gives "".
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

// Wide spaces are removed even between characters, while a plain space inside the name stays; the
// trimming then takes the plain ones at the ends.
std::string KeptName(std::string_view typed) {
    return TrimmedOfSpaces(WithPlainSpaces(typed, true));
}

std::string KeptText(std::string_view typed) {
    return WithPlainSpaces(typed, false);
}

std::string KeptNumber(std::string_view typed) {
    std::string kept = KeptText(typed);
    std::size_t first = 0;
    while (first < kept.size() && SpaceAt(kept, first) > 0) {
        first += SpaceAt(kept, first);
    }
    std::size_t length = 0;
    // The apostrophe goes only when an ASCII digit follows it directly, so "'abc" and a lone
    // apostrophe stay as typed. Spaces before it are skipped for the test but kept in the result.
    if (first < kept.size() && IsApostrophe(CodePointAt(kept, first, length)) && first + length < kept.size() &&
        kept[first + length] >= '0' && kept[first + length] <= '9') {
        kept.erase(first, length);
    }
    return kept;
}

std::string IdCardAsSearched(std::string_view typed) {
    std::string id;
    id.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t length = 0;
        const char32_t cp = CodePointAt(typed, i, length);
        // The id is still empty after leading spaces and apostrophes, so a whole run of them is
        // dropped; an apostrophe after the first kept character stays.
        if (IsSpace(cp) || (id.empty() && IsApostrophe(cp))) {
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
    // Runs after the loop so that a full-width "ｘ", by now an ASCII one, is raised as well.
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
        // Covers every character that IdCardAsSearched could change, and may be wider than needed:
        // a false hit costs only a conversion, a missed one would lose a match.
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || b <= ' ' || c == 'x' || c == '\'';
    });
    // A stored number already in the searched form was settled by the plain comparison above, so
    // only the others pay for a conversion: "123x" becomes "123X" and then matches.
    return !kept && IdCardAsSearched(stored) == searched;
}

namespace {

// Pairs a column name with a pointer to its member, so that one loop can read the text and write
// it back for each entry.
struct KeptColumn {
    const char* column;
    std::string OrgNode::*member;
};

// Every text of the record but the password, by its column.
const KeptColumn kKeptColumns[] = {
    {"MC", &OrgNode::MC},     {"SFZ", &OrgNode::SFZ},   {"DABH", &OrgNode::DABH},     {"SJ", &OrgNode::SJ},
    {"LXDH", &OrgNode::LXDH}, {"BZ", &OrgNode::BZ},     {"DW", &OrgNode::DW},         {"ZW", &OrgNode::ZW},
    {"ZWRQ", &OrgNode::ZWRQ}, {"JG", &OrgNode::JG},     {"ZZ", &OrgNode::ZZ},         {"XB", &OrgNode::XB},
    {"ZT", &OrgNode::ZT},     {"XL", &OrgNode::XL},     {"ZZMM", &OrgNode::ZZMM},     {"MZ", &OrgNode::MZ},
    {"ZJ", &OrgNode::ZJ},     {"CSRQ", &OrgNode::CSRQ}, {"CJGZSJ", &OrgNode::CJGZSJ}, {"YHM", &OrgNode::YHM},
};

// Folds ASCII letters only, whatever the locale. The sizes are compared first because std::equal
// reads b as far as a reaches.
bool SameColumn(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
           });
}

} // namespace

// The tests run from the special to the general: for a unit, SFZ, DABH, SJ and LXDH fail the
// person tests and end at KeptText. The password column has to be caught before that last line,
// which would alter its spaces.
std::string KeptField(std::string_view column, std::string_view typed, bool person) {
    if (SameColumn(column, "MC")) {
        return KeptName(typed);
    }
    if (person && SameColumn(column, "SFZ")) {
        return IdCardAsSearched(typed);
    }
    if (person && (SameColumn(column, "DABH") || SameColumn(column, "SJ") || SameColumn(column, "LXDH"))) {
        return KeptNumber(typed);
    }
    if (SameColumn(column, "YHMM")) {
        return std::string(typed);
    }
    return KeptText(typed);
}

void KeepTypedForms(OrgNode& node) {
    for (const KeptColumn& kept : kKeptColumns) {
        node.*kept.member = KeptField(kept.column, node.*kept.member, node.IsPerson());
    }
}

} // namespace persons
