#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The fixed structures that every drawn item carries and that the form document stores as raw bytes in
// their Windows layout (little-endian, no padding): rectangle, pen, brush and the 60-byte font record.
namespace forms {

// 0x00BBGGRR, as the stored documents hold colours.
using ColorRef = std::uint32_t;

constexpr ColorRef Rgb(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(std::int32_t x, std::int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect Shrunk(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) const {
        return {left + l, top + t, right - r, bottom - b};
    }
    Rect Shrunk(std::int32_t by) const { return Shrunk(by, by, by, by); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pen styles and brush styles the items use.
inline constexpr std::uint32_t kPenSolid = 0;
inline constexpr std::uint32_t kPenNull = 5;
inline constexpr std::uint32_t kBrushSolid = 0;
inline constexpr std::uint32_t kBrushHatched = 2;

struct LogPen {
    std::uint32_t style = kPenSolid;
    std::int32_t widthX = 1;
    std::int32_t widthY = 1;
    ColorRef color = 0;
    friend bool operator==(const LogPen&, const LogPen&) = default;
};

struct LogBrush {
    std::uint32_t style = kBrushHatched;
    ColorRef color = 0xFFFFFF;
    std::uint32_t hatch = 6;
    friend bool operator==(const LogBrush&, const LogBrush&) = default;
};

// The 60-byte font record, kept as its raw bytes so that a document read and written again is
// byte-identical whatever its reserved or unusual fields hold. The face name inside is GBK.
class LogFont {
public:
    static constexpr std::size_t kSize = 60;
    static constexpr std::uint8_t kCharsetGb2312 = 134;
    static constexpr std::uint8_t kClipLhAngles = 16;
    static constexpr std::int32_t kWeightBold = 700;

    // All zero: callers start from MakeDefault for the items' usual font.
    LogFont() { m_bytes.fill(0); }

    // Height 14 (or the given one), face "宋体", clip precision 16, character set 134, all else zero.
    static LogFont MakeDefault(std::int32_t height = 14);

    std::int32_t Height() const { return ReadInt(0); }
    void SetHeight(std::int32_t height) { WriteInt(0, height); }
    std::int32_t Width() const { return ReadInt(4); }
    std::int32_t Weight() const { return ReadInt(16); }
    void SetWeight(std::int32_t weight) { WriteInt(16, weight); }
    bool Italic() const { return m_bytes[20] != 0; }
    bool Underline() const { return m_bytes[21] != 0; }
    bool StrikeOut() const { return m_bytes[22] != 0; }
    std::uint8_t CharSet() const { return m_bytes[23]; }
    void SetCharSet(std::uint8_t value) { m_bytes[23] = value; }
    std::uint8_t ClipPrecision() const { return m_bytes[25]; }
    void SetClipPrecision(std::uint8_t value) { m_bytes[25] = value; }

    // The face name as UTF-8 (GBK bytes up to the first zero; undecodable bytes become "?").
    std::string FaceName() const;
    // Stores the face as GBK, cut to 31 bytes without splitting a character; false when GBK cannot hold it.
    bool SetFaceName(std::string_view utf8);

    const std::array<std::uint8_t, kSize>& Bytes() const { return m_bytes; }
    std::array<std::uint8_t, kSize>& Bytes() { return m_bytes; }

    friend bool operator==(const LogFont&, const LogFont&) = default;

private:
    std::int32_t ReadInt(std::size_t at) const;
    void WriteInt(std::size_t at, std::int32_t value);

    std::array<std::uint8_t, kSize> m_bytes;
};

// DrawText format bits that the drawn items use.
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_BOTTOM = 0x8;
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;
// DrawFittedText reads this bit as "set the text vertically, one character under the other".
inline constexpr std::uint32_t kFormatVertical = 0x200;

} // namespace forms
