#pragma once

#include "platform/text/Gbk.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Builds expected document bytes by hand, independently of the archive code under test.
namespace formstest {

class ByteBuilder {
public:
    ByteBuilder& U8(std::uint8_t v) {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    ByteBuilder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ByteBuilder& I32(std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        return U16(u & 0xFFFF).U16(u >> 16);
    }
    ByteBuilder& F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        I32(static_cast<std::int32_t>(bits & 0xFFFFFFFF));
        return I32(static_cast<std::int32_t>(bits >> 32));
    }
    ByteBuilder& Raw(std::string_view bytes) {
        m_bytes.append(bytes);
        return *this;
    }
    // A text in the 8-bit encoding: GBK bytes with the one-byte length form (all texts here are short).
    ByteBuilder& Str(std::string_view utf8) {
        std::string gbk = *text::Utf8ToGbk(utf8);
        U8(static_cast<std::uint8_t>(gbk.size()));
        return Raw(gbk);
    }
    // The items' default font: height, face "宋体", clip precision 16, character set 134.
    ByteBuilder& DefaultFont(std::int32_t height = 14) {
        std::string font(60, '\0');
        auto u = static_cast<std::uint32_t>(height);
        for (int i = 0; i < 4; ++i) {
            font[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        }
        font[23] = static_cast<char>(134);
        font[25] = 16;
        font.replace(28, 4, "\xCB\xCE\xCC\xE5");
        return Raw(font);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct BaseFields {
    std::uint32_t format = 5;
    std::string text;
    std::string id;
    std::string secondId;
    std::int32_t rect[4] = {0, 0, 0, 0};
};

// The base record with default style: every field, or without the gated ones for old stamps.
inline void AppendBase(ByteBuilder& b, const BaseFields& f, bool withFontSize = true, bool withSecondId = true) {
    b.I32(static_cast<std::int32_t>(f.format)).Str(f.text).DefaultFont();
    b.I32(1).I32(0).I32(1).I32(1).I32(0); // pen on, LOGPEN solid 1x1 black
    b.I32(1).I32(2).I32(0xFFFFFF).I32(6); // brush on, LOGBRUSH hatched white, hatch 6
    b.I32(f.rect[0]).I32(f.rect[1]).I32(f.rect[2]).I32(f.rect[3]);
    b.I32(0).Str(f.id); // text colour, id
    if (withFontSize) {
        b.I32(14);
    }
    if (withSecondId) {
        b.Str(f.secondId);
    }
}

} // namespace formstest
