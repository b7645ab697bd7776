/*
 * Each field sits at a fixed offset in m_raw, and the accessors decode or encode it in place.
 * Integers go through ReadInt and WriteInt a byte at a time, so the layout does not depend on the
 * host's byte order, and the face name is converted between GBK and UTF-8 on the way.
 */
#include "platform/gdi/LogFont.h"

#include "platform/gdi/Constants.h"
#include "platform/text/Gbk.h"

#include <cstring>

namespace gdi {

namespace {
constexpr std::size_t kFaceOffset = 28;
}

LogFont::LogFont(std::string_view faceUtf8, int height, int weight) {
    m_raw.fill(0);
    SetHeight(height);
    SetWeight(weight);
    SetCharSet(GB2312_CHARSET);
    // A name GBK cannot hold leaves the zeroed field, that is, an empty face.
    SetFaceName(faceUtf8);
}

bool LogFont::FromBytes(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size < kSize) {
        return false;
    }
    std::memcpy(m_raw.data(), bytes, kSize);
    return true;
}

int LogFont::ReadInt(std::size_t at) const {
    // Bytes F4 FF FF FF give 0xFFFFFFF4, which is -12 as an int.
    std::uint32_t v = static_cast<std::uint32_t>(m_raw[at]) | (static_cast<std::uint32_t>(m_raw[at + 1]) << 8) |
                      (static_cast<std::uint32_t>(m_raw[at + 2]) << 16) |
                      (static_cast<std::uint32_t>(m_raw[at + 3]) << 24);
    return static_cast<int>(v);
}

void LogFont::WriteInt(std::size_t at, int value) {
    auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        m_raw[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::string LogFont::FaceNameGbk() const {
    const char* face = reinterpret_cast<const char*>(m_raw.data() + kFaceOffset);
    // The length is bounded because a record read by FromBytes may fill all 32 bytes and have no
    // terminator.
    return std::string(face, strnlen(face, kFaceSize));
}

std::string LogFont::FaceName() const {
    return text::GbkToUtf8Lossy(FaceNameGbk());
}

bool LogFont::SetFaceName(std::string_view faceUtf8) {
    // Converted before the field is cleared, so a failure leaves the old name in place.
    auto gbk = text::Utf8ToGbk(text::CutGbk(faceUtf8, kFaceSize - 1));
    if (!gbk) {
        return false;
    }
    std::memset(m_raw.data() + kFaceOffset, 0, kFaceSize);
    std::memcpy(m_raw.data() + kFaceOffset, gbk->data(), gbk->size());
    return true;
}

} // namespace gdi
