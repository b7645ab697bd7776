/*
 * Reads and writes fields inside the raw bytes of a font record, converting the face name between
 * UTF-8 and GBK. Bytes that no setter touches stay as they were.
 */
#include "forms/model/ItemRecords.h"

#include "platform/text/Gbk.h"

#include <cstring>

namespace forms {

namespace {
constexpr std::size_t kFaceOffset = 28;
constexpr std::size_t kFaceBytes = 32;
} // namespace

LogFont LogFont::MakeDefault(std::int32_t height) {
    LogFont font;
    font.SetHeight(height);
    font.SetClipPrecision(kClipLhAngles);
    font.SetCharSet(kCharsetGb2312);
    font.SetFaceName("宋体");
    return font;
}

std::string LogFont::FaceName() const {
    std::size_t length = 0;
    // The bound matters for a record whose 32 face bytes hold no zero.
    while (length < kFaceBytes && m_bytes[kFaceOffset + length] != 0) {
        ++length;
    }
    return text::GbkToUtf8Lossy(std::string_view(reinterpret_cast<const char*>(&m_bytes[kFaceOffset]), length));
}

bool LogFont::SetFaceName(std::string_view utf8) {
    // The cut to 31 bytes leaves room for the closing zero.
    auto gbk = text::Utf8ToGbk(text::CutGbk(utf8, kFaceBytes - 1));
    if (!gbk) {
        return false;
    }
    // Clears the rest of a longer earlier name; a failed conversion returns before this and keeps
    // the old face.
    std::memset(&m_bytes[kFaceOffset], 0, kFaceBytes);
    std::memcpy(&m_bytes[kFaceOffset], gbk->data(), gbk->size());
    return true;
}

std::int32_t LogFont::ReadInt(std::size_t at) const {
    std::uint32_t value = static_cast<std::uint32_t>(m_bytes[at]) | (static_cast<std::uint32_t>(m_bytes[at + 1]) << 8) |
                          (static_cast<std::uint32_t>(m_bytes[at + 2]) << 16) |
                          (static_cast<std::uint32_t>(m_bytes[at + 3]) << 24);
    return static_cast<std::int32_t>(value);
}

void LogFont::WriteInt(std::size_t at, std::int32_t value) {
    // Unsigned, so that negative heights shift cleanly: -14 is stored as F2 FF FF FF.
    auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        m_bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

} // namespace forms
