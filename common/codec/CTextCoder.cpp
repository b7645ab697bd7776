/*
 * Runs one codec job in the constructor and keeps the result with an extra zero byte after it.
 * FirstPiece and NextPiece walk that buffer in place: each puts a zero over the byte after its
 * piece, and the next call restores that byte. A returned piece therefore ends where it should
 * only until the next call, and the whole output is intact before a walk and again once NextPiece
 * has returned null.
 */
#include "common/codec/CTextCoder.h"

#include "common/codec/CBase64Codec.h"
#include "common/codec/CPackedCodec.h"

#include <cstdint>

CTextCoder::CTextCoder(int direction, int kind, std::string_view text, char base64End) {
    Run(direction, kind, text.data(), text.size(), base64End);
}

CTextCoder::CTextCoder(int direction, int kind, const void* bytes, std::size_t length, char base64End) {
    Run(direction, kind, bytes, bytes != nullptr ? length : 0, base64End);
}

// Defined here, where CPackedCodec is a complete type, as unique_ptr needs in order to delete it.
CTextCoder::~CTextCoder() = default;

void CTextCoder::Run(int direction, int kind, const void* bytes, std::size_t length, char base64End) {
    if ((direction != kEncode && direction != kDecode) || (kind != kPackedCodec && kind != kBase64Codec)) {
        return;
    }
    if (kind == kBase64Codec) {
        m_codec = std::make_unique<CBase64Codec>(base64End != 0 ? base64End : CBase64Codec::ProgramAlphabetEnd());
    } else {
        m_codec = std::make_unique<CPackedCodec>();
    }
    std::vector<std::uint8_t> out;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    if (direction == kEncode) {
        m_codec->Encode(out, in, length);
    } else {
        m_codec->Decode(out, in, length);
    }
    m_length = out.size();
    m_output.assign(out.begin(), out.end());
    // Added even to an empty result, so an empty m_output means that no job ran.
    m_output.push_back('\0');
}

const unsigned char* CTextCoder::GetData() const {
    return m_output.empty() ? nullptr : reinterpret_cast<const unsigned char*>(m_output.data());
}

const char* CTextCoder::GetText() const {
    return m_output.empty() ? "" : m_output.data();
}

std::string CTextCoder::GetString() const {
    return m_output.empty() ? std::string() : std::string(m_output.data(), m_length);
}

void CTextCoder::RestoreDisplaced() {
    if (m_hasDisplaced) {
        // The same end that NextPiece computed: with width 4 and length 10 the third piece ends at
        // min(12, 10) = 10.
        const std::size_t end = m_piecesGiven * m_pieceWidth < m_length ? m_piecesGiven * m_pieceWidth : m_length;
        m_output[end] = m_displaced;
        m_hasDisplaced = false;
    }
}

const char* CTextCoder::FirstPiece(std::size_t width) {
    // Must come before the new width and count, since the displaced byte's place is worked out
    // from the old ones.
    RestoreDisplaced();
    m_pieceWidth = width;
    m_piecesGiven = 0;
    return NextPiece();
}

const char* CTextCoder::NextPiece() {
    RestoreDisplaced();
    if (m_pieceWidth == 0 || m_output.empty()) {
        return nullptr;
    }
    const std::size_t start = m_piecesGiven * m_pieceWidth;
    if (start >= m_length) {
        return nullptr;
    }
    const std::size_t end = m_length - start > m_pieceWidth ? start + m_pieceWidth : m_length;
    m_displaced = m_output[end];
    m_hasDisplaced = true;
    m_output[end] = '\0';
    ++m_piecesGiven;
    return m_output.data() + start;
}
