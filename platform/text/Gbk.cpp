#include "platform/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>

namespace text {
namespace {

constexpr const char* kGbkName = "CP936";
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

    // Converts the whole input; when lossy, every unconvertible sequence becomes "?" and the input
    // is skipped by skipLength(). Returns nullopt on the first failure otherwise.
    template <typename Skip>
    std::optional<std::string> Run(std::string_view in, bool lossy, Skip skipLength) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            return std::nullopt;
        }
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (!lossy) {
                return std::nullopt;
            }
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

Converter& ToGbk() {
    thread_local Converter converter(kGbkName, "UTF-8");
    return converter;
}

Converter& FromGbk() {
    thread_local Converter converter("UTF-8", kGbkName);
    return converter;
}

std::size_t SkipUtf8(std::string_view rest) {
    std::size_t pos = 0;
    NextCodePoint(rest, pos);
    return pos == 0 ? 1 : pos;
}

std::size_t SkipGbk(std::string_view rest) {
    auto lead = static_cast<unsigned char>(rest[0]);
    return (lead >= 0x81 && lead <= 0xFE && rest.size() >= 2) ? 2 : 1;
}

} // namespace

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) {
        return std::nullopt;
    }
    return ToGbk().Run(utf8, false, SkipUtf8);
}

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    return FromGbk().Run(gbk, false, SkipGbk);
}

std::string Utf8ToGbkLossy(std::string_view utf8) {
    return ToGbk().Run(utf8, true, SkipUtf8).value_or(std::string());
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
    return FromGbk().Run(gbk, true, SkipGbk).value_or(std::string());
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
    if (pos + n >= s.size()) {
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        auto t = static_cast<unsigned char>(s[pos + i]);
        if ((t & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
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
    auto gbk = Utf8ToGbk(one);
    if (!gbk || gbk->empty() || gbk->size() > 2) {
        return std::nullopt;
    }
    if (gbk->size() == 1) {
        return static_cast<unsigned char>((*gbk)[0]);
    }
    return static_cast<unsigned>(static_cast<unsigned char>((*gbk)[0])) * 256u + static_cast<unsigned char>((*gbk)[1]);
}

} // namespace text
