/*
 * Converts between UTF-8 and GBK with iconv and fills in the user-defined characters by
 * arithmetic. The four conversion functions go through Converter::Run, which hands iconv the input
 * and steps in wherever it stops: first the user-area fallback for that direction, then "?" or
 * failure. DecodeOne is the one judge of what is well-formed UTF-8, for the validity check, the
 * fallback and the walks over characters. GbkLength and CutGbk work from code points alone and
 * convert nothing.
 */
#include "platform/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>

namespace text {
namespace {

constexpr const char* kGbkName = "CP936";

// Decodes one UTF-8 character at pos; on bad input advances one byte and returns false (below).
bool DecodeOne(std::string_view s, std::size_t& pos, char32_t& cp);
constexpr char32_t kEuroSign = 0x20AC;

// iconv descriptors are costly to open and not thread-safe, so each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input. A sequence iconv refuses is offered to the fallback, which gives its
    // output and the bytes it takes, or nothing; when lossy, every sequence still left becomes "?" and
    // the input is skipped by skipLength(). Returns nullopt on the first failure otherwise.
    template <typename Skip, typename Fallback>
    std::optional<std::string> Run(std::string_view in, bool lossy, Skip skipLength, Fallback fallback) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            return std::nullopt;
        }
        // The descriptor is reused from call to call, and an earlier run may have stopped in the
        // middle of its input, so it is put back to its initial state first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // Only a first guess: 100 bytes of input start with 208 bytes of room, and E2BIG below
        // doubles it when that is too little.
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = 0;
        while (srcLeft > 0) {
            // Worked out anew in each round, because a resize may have moved the buffer; "used" is
            // what carries over.
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            // A full buffer is no fault of the input: iconv has moved src past what it converted,
            // so the loop goes on from there with more room.
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // Asked before the lossy check, so that user-defined characters survive in the strict
            // conversions too. A fallback that answers must take at least one byte, or the loop
            // would not end.
            if (std::optional<std::pair<std::string, std::size_t>> mapped = fallback(std::string_view(src, srcLeft))) {
                out.resize(std::max(out.size(), used + mapped->first.size()));
                out.replace(used, mapped->first.size(), mapped->first);
                used += mapped->first.size();
                src += mapped->second;
                srcLeft -= mapped->second;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            if (!lossy) {
                return std::nullopt;
            }
            // The skip must also be at least one byte, for the same reason.
            std::size_t skip = skipLength(std::string_view(src, srcLeft));
            src += skip;
            srcLeft -= skip;
            out.resize(std::max(out.size(), used + 1));
            out[used++] = '?';
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

// Built at a thread's first conversion in this direction and kept until the thread ends. The
// reference must not be handed to another thread.
Converter& ToGbk() {
    thread_local Converter converter(kGbkName, "UTF-8");
    return converter;
}

Converter& FromGbk() {
    thread_local Converter converter("UTF-8", kGbkName);
    return converter;
}

// Skips a whole well-formed character, so that one GBK cannot hold gives a single "?" and not one
// for each of its bytes; a malformed sequence is skipped byte by byte.
std::size_t SkipUtf8(std::string_view rest) {
    std::size_t pos = 0;
    NextCodePoint(rest, pos);
    return pos == 0 ? 1 : pos;
}

// A lead byte takes its trail byte with it, so that the trail is not read as a character of its
// own. A lead byte at the very end goes alone. The input must not be empty.
std::size_t SkipGbk(std::string_view rest) {
    auto lead = static_cast<unsigned char>(rest[0]);
    return (lead >= 0x81 && lead <= 0xFE && rest.size() >= 2) ? 2 : 1;
}

// The user-defined areas of code page 936, which iconv leaves out: each maps row by row onto the private
// use area from U+E000, as the code page does, so a rare character a user made survives a round trip.
struct UserArea {
    unsigned firstLead, lastLead;
    unsigned firstTrail, lastTrail; // 0x7F is never a trail byte
    char32_t first;
};
// The three areas follow each other without a gap in Unicode: 6 leads of 94 trails are 564 (0x234)
// characters, so the second starts at U+E234; its 7 times 94 are 658 (0x292), so the third starts
// at U+E4C6. The third holds 7 times 96 and ends at U+E765.
constexpr UserArea kUserAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},
};

// Trails 0x40 to 0xA0 are 97 values, less the unused 0x7F: 96. The other areas start above 0x7F
// and keep all 94.
unsigned TrailsPerLead(const UserArea& area) {
    const unsigned count = area.lastTrail - area.firstTrail + 1;
    return area.firstTrail <= 0x7F && area.lastTrail >= 0x7F ? count - 1 : count;
}

std::optional<char32_t> UserAreaCharacter(unsigned lead, unsigned trail) {
    for (const UserArea& area : kUserAreas) {
        if (lead < area.firstLead || lead > area.lastLead || trail < area.firstTrail || trail > area.lastTrail ||
            trail == 0x7F) {
            continue;
        }
        // Past the gap at 0x7F the column is one less: A1 80 gives 0x80 - 0x40 - 1 = 63, hence
        // U+E4C6 + 63 = U+E505.
        const unsigned column = trail - area.firstTrail - (trail > 0x7F && area.firstTrail < 0x7F ? 1 : 0);
        return area.first + (lead - area.firstLead) * TrailsPerLead(area) + column;
    }
    return std::nullopt;
}

std::optional<unsigned> UserAreaCode(char32_t cp) {
    for (const UserArea& area : kUserAreas) {
        const unsigned perLead = TrailsPerLead(area);
        const unsigned size = (area.lastLead - area.firstLead + 1) * perLead;
        if (cp < area.first || cp >= area.first + size) {
            continue;
        }
        const unsigned index = static_cast<unsigned>(cp - area.first);
        unsigned trail = area.firstTrail + index % perLead;
        // Steps over the gap again, the reverse of UserAreaCharacter: U+E505 has index 63, 0x40 +
        // 63 is 0x7F, so the trail becomes 0x80 and the code 0xA180.
        if (area.firstTrail < 0x7F && trail >= 0x7F) {
            ++trail;
        }
        return (area.firstLead + index / perLead) * 256 + trail;
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::size_t>> UserAreaToGbk(std::string_view rest) {
    std::size_t pos = 0;
    char32_t cp = 0;
    if (!DecodeOne(rest, pos, cp)) {
        return std::nullopt;
    }
    const std::optional<unsigned> code = UserAreaCode(cp);
    if (!code) {
        return std::nullopt;
    }
    return std::make_pair(std::string{static_cast<char>(*code >> 8), static_cast<char>(*code & 0xFF)}, pos);
}

std::optional<std::pair<std::string, std::size_t>> UserAreaFromGbk(std::string_view rest) {
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const std::optional<char32_t> cp =
        UserAreaCharacter(static_cast<unsigned char>(rest[0]), static_cast<unsigned char>(rest[1]));
    if (!cp) {
        return std::nullopt;
    }
    std::string utf8;
    AppendUtf8(utf8, *cp);
    return std::make_pair(std::move(utf8), std::size_t{2});
}

} // namespace

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    // Malformed input is refused by DecodeOne's rules before iconv sees it, so the result does not
    // hang on how strict iconv is.
    if (!IsValidUtf8(utf8)) {
        return std::nullopt;
    }
    return ToGbk().Run(utf8, false, SkipUtf8, UserAreaToGbk);
}

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    return FromGbk().Run(gbk, false, SkipGbk, UserAreaFromGbk);
}

std::string Utf8ToGbkLossy(std::string_view utf8) {
    // A lossy run gives nothing only when iconv could not open the converter; the result is then
    // empty.
    return ToGbk().Run(utf8, true, SkipUtf8, UserAreaToGbk).value_or(std::string());
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
    return FromGbk().Run(gbk, true, SkipGbk, UserAreaFromGbk).value_or(std::string());
}

namespace {

// Decodes one character at pos; on bad input advances one byte and returns false.
bool DecodeOne(std::string_view s, std::size_t& pos, char32_t& cp) {
    auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        cp = c;
        return true;
    }
    std::size_t n = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++pos;
        return false;
    }
    // The last byte needed is at pos + n, so a sequence cut off by the end of the text is bad
    // input.
    if (pos + n >= s.size()) {
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        auto t = static_cast<unsigned char>(s[pos + i]);
        if ((t & 0xC0) != 0x80) {
            // Only the first byte is given up, so a good character right after it is still read:
            // in C3 41 the "A" survives.
            ++pos;
            return false;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses forms longer than needed (C0 80 for 0), values beyond Unicode and surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += n + 1;
    return true;
}

} // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    char32_t cp = 0;
    return DecodeOne(s, pos, cp) ? cp : 0xFFFD;
}

bool IsValidUtf8(std::string_view utf8) {
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < utf8.size()) {
        if (!DecodeOne(utf8, pos, cp)) {
            return false;
        }
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {
std::size_t GbkWidthOf(char32_t cp) {
    return (cp < 0x80 || cp == kEuroSign) ? 1 : 2;
}
} // namespace

std::size_t GbkLength(std::string_view utf8) {
    std::size_t total = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        total += GbkWidthOf(NextCodePoint(utf8, pos));
    }
    return total;
}

std::string CutGbk(std::string_view utf8, std::size_t maxBytes) {
    std::size_t total = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        std::size_t width = GbkWidthOf(NextCodePoint(utf8, pos));
        // The cut falls before the character that does not fit: "a中b" at 3 bytes gives "a中", and
        // at 2 bytes just "a".
        if (total + width > maxBytes) {
            return std::string(utf8.substr(0, start));
        }
        total += width;
    }
    return std::string(utf8);
}

std::optional<unsigned> GbkCodeOf(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<unsigned>(cp);
    }
    std::string one;
    AppendUtf8(one, cp);
    // A surrogate half ends here as nullopt: AppendUtf8 encodes it, but the validity check in
    // Utf8ToGbk refuses it.
    auto gbk = Utf8ToGbk(one);
    if (!gbk || gbk->empty() || gbk->size() > 2) {
        return std::nullopt;
    }
    if (gbk->size() == 1) {
        return static_cast<unsigned char>((*gbk)[0]);
    }
    // The bytes go through unsigned char, since a signed char would make them negative: 中 is D6
    // D0, so 214 * 256 + 208 = 54992.
    return static_cast<unsigned>(static_cast<unsigned char>((*gbk)[0])) * 256u + static_cast<unsigned char>((*gbk)[1]);
}

} // namespace text
