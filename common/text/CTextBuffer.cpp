/*
 * Lays a text out as bytes in a zeroed block that the caller may supply. Both constructors first
 * call Prepare, which picks the block and sets the size that bounds the copy after it. The
 * destructor deletes the block if Prepare allocated it.
 */
#include "common/text/CTextBuffer.h"

#include "common/text/CWideString.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

CTextBuffer::CTextBuffer(const char* bytes, char* buffer, int size, int* length) {
    if (bytes == nullptr) {
        return;
    }
    const std::size_t sourceLength = std::strlen(bytes);
    Prepare(buffer, size, sourceLength + 1);
    // A text as long as the caller's buffer or longer fills it with no zero at the end.
    const auto written = std::min(sourceLength, static_cast<std::size_t>(m_size));
    std::memcpy(m_buffer, bytes, written);
    if (length != nullptr) {
        *length = static_cast<int>(written);
    }
}

CTextBuffer::CTextBuffer(const char16_t* wide, char* buffer, int size, int* length) {
    if (wide == nullptr) {
        return;
    }
    const CWideString text(wide);
    // GBK takes at most two bytes for a 16-bit unit, so three units reserve 8 bytes, and the size
    // may exceed the text.
    Prepare(buffer, size, 2 * static_cast<std::size_t>(text.GetLength()) + 2);
    const std::string gbk = text::Utf8ToGbkLossy(text::CutGbk(text.ToUtf8(), static_cast<std::size_t>(m_size)));
    std::memcpy(m_buffer, gbk.data(), gbk.size());
    if (length != nullptr) {
        *length = static_cast<int>(gbk.size());
    }
}

CTextBuffer::~CTextBuffer() {
    if (m_owned) {
        delete[] m_buffer;
    }
}

void CTextBuffer::Prepare(char* buffer, int size, std::size_t ownSize) {
    if (buffer != nullptr && size > 0) {
        m_buffer = buffer;
        m_size = size;
    } else {
        m_size = static_cast<int>(std::min<std::size_t>(ownSize, std::numeric_limits<int>::max()));
        m_buffer = new char[static_cast<std::size_t>(m_size)];
        m_owned = true;
    }
    std::memset(m_buffer, 0, static_cast<std::size_t>(m_size));
}
