#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gdi {

// The 60-byte font description that form documents store: height, width, escapement, orientation and
// weight as little-endian int32, eight single bytes (italic, underline, strike-out, character set, output
// precision, clip precision, quality, pitch and family) and a 32-byte GBK face name. The bytes are kept
// as read, including whatever follows the face name's terminator, so a document written back is the
// same bytes it was read from.
class LogFont {
public:
    static constexpr std::size_t kSize = 60;
    static constexpr std::size_t kFaceSize = 32;

    LogFont() { m_raw.fill(0); }
    // A font of the given face (UTF-8) and height, GB2312 character set, other fields zero.
    LogFont(std::string_view faceUtf8, int height, int weight = 0);

    // Reads the record from at least kSize bytes; false (and the record unchanged) when too short.
    bool FromBytes(const void* bytes, std::size_t size);
    const std::array<std::uint8_t, kSize>& Bytes() const { return m_raw; }

    int Height() const { return ReadInt(0); }
    int Width() const { return ReadInt(4); }
    int Escapement() const { return ReadInt(8); }
    int Orientation() const { return ReadInt(12); }
    int Weight() const { return ReadInt(16); }
    bool Italic() const { return m_raw[20] != 0; }
    bool Underline() const { return m_raw[21] != 0; }
    bool StrikeOut() const { return m_raw[22] != 0; }
    int CharSet() const { return m_raw[23]; }
    int OutPrecision() const { return m_raw[24]; }
    int ClipPrecision() const { return m_raw[25]; }
    int Quality() const { return m_raw[26]; }
    int PitchAndFamily() const { return m_raw[27]; }
    // The face name up to its terminator, as UTF-8 (undecodable bytes become "?").
    std::string FaceName() const;
    // The face name's raw GBK bytes up to the terminator.
    std::string FaceNameGbk() const;

    void SetHeight(int v) { WriteInt(0, v); }
    void SetWidth(int v) { WriteInt(4, v); }
    void SetEscapement(int v) { WriteInt(8, v); }
    void SetOrientation(int v) { WriteInt(12, v); }
    void SetWeight(int v) { WriteInt(16, v); }
    void SetItalic(bool v) { m_raw[20] = v ? 1 : 0; }
    void SetUnderline(bool v) { m_raw[21] = v ? 1 : 0; }
    void SetStrikeOut(bool v) { m_raw[22] = v ? 1 : 0; }
    void SetCharSet(int v) { m_raw[23] = static_cast<std::uint8_t>(v); }
    void SetOutPrecision(int v) { m_raw[24] = static_cast<std::uint8_t>(v); }
    void SetClipPrecision(int v) { m_raw[25] = static_cast<std::uint8_t>(v); }
    void SetQuality(int v) { m_raw[26] = static_cast<std::uint8_t>(v); }
    void SetPitchAndFamily(int v) { m_raw[27] = static_cast<std::uint8_t>(v); }
    // Stores the face (UTF-8) as GBK, cut to 31 bytes without splitting a character, and zero-fills the
    // rest of the field. False when GBK cannot hold the name (the face stays unchanged).
    bool SetFaceName(std::string_view faceUtf8);

    friend bool operator==(const LogFont& a, const LogFont& b) { return a.m_raw == b.m_raw; }

private:
    int ReadInt(std::size_t at) const;
    void WriteInt(std::size_t at, int value);

    std::array<std::uint8_t, kSize> m_raw;
};

} // namespace gdi
