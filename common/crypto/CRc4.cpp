/*
 * Enciphers bytes with RC4 and wraps that for UTF-8 texts carried as Base64. SetKey builds the
 * 256-byte state, and Process then draws one key-stream byte from it per data byte, leaving state
 * and indices ready for the next piece. Since XOR undoes itself, the same calls encipher and
 * decipher. Crypt schedules the key anew, so each of its calls starts the key stream from the
 * beginning.
 */
#include "common/crypto/CRc4.h"

#include "common/codec/CTextCoder.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

bool CRc4::SetKey(const void* key, std::size_t keyLength) {
    if (key == nullptr || keyLength == 0) {
        return false;
    }
    const auto* k = static_cast<const std::uint8_t*>(key);
    for (int i = 0; i < 256; ++i) {
        m_state[i] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t j = 0;
    std::size_t at = 0;
    for (int i = 0; i < 256; ++i) {
        // The uint8_t cast keeps j within 0 to 255, and the key repeats when it is shorter than
        // 256 bytes.
        j = static_cast<std::uint8_t>(j + m_state[i] + k[at]);
        std::swap(m_state[i], m_state[j]);
        if (++at == keyLength) {
            at = 0;
        }
    }
    m_i = 0;
    m_j = 0;
    return true;
}

// Needs a successful SetKey first, as the state starts out zeroed and not as a permutation.
// Splitting data over several calls gives the same bytes as one call.
void CRc4::Process(void* buffer, std::size_t length) {
    if (buffer == nullptr || length == 0) {
        return;
    }
    // The state is worked on in 32-bit cells: byte cells cost a third of the speed on current processors.
    std::uint32_t state[256];
    std::copy(std::begin(m_state), std::end(m_state), state);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint8_t i = m_i;
    std::uint8_t j = m_j;
    for (std::size_t k = 0; k < length; ++k) {
        i = static_cast<std::uint8_t>(i + 1);
        const std::uint32_t si = state[i];
        j = static_cast<std::uint8_t>(j + si);
        const std::uint32_t sj = state[j];
        state[i] = sj;
        state[j] = si;
        // The sum is taken after the swap and reduced to 8 bits, because the wide cells do not
        // wrap by themselves: 200 + 100 selects cell 44.
        bytes[k] ^= static_cast<std::uint8_t>(state[static_cast<std::uint8_t>(si + sj)]);
    }
    std::copy(std::begin(state), std::end(state), m_state);
    m_i = i;
    m_j = j;
}

bool CRc4::Crypt(void* buffer, std::size_t length, std::string_view keyText) {
    if (!SetKey(keyText.data(), keyText.size())) {
        return false;
    }
    Process(buffer, length);
    return true;
}

std::string CRc4::CryptText(std::string_view text, std::string_view key) {
    std::string bytes(text);
    if (!Crypt(bytes.data(), bytes.size(), key)) {
        return {};
    }
    return bytes;
}

std::string Rc4EncryptText(std::string_view text, std::string_view key) {
    const std::optional<std::string> gbkText = text::Utf8ToGbk(text);
    const std::optional<std::string> gbkKey = text::Utf8ToGbk(key);
    if (!gbkText || !gbkKey || gbkKey->empty()) {
        return {};
    }
    // Cipher bytes may include zeros, so they go to the coder with their length and not as a
    // terminated text.
    const std::string cipher = CRc4().CryptText(*gbkText, *gbkKey);
    return CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, cipher.data(), cipher.size()).GetString();
}

std::string Rc4DecryptText(std::string_view text, std::string_view key) {
    const std::optional<std::string> gbkKey = text::Utf8ToGbk(key);
    if (!gbkKey || gbkKey->empty()) {
        return {};
    }
    const std::string cipher = CTextCoder(CTextCoder::kDecode, CTextCoder::kBase64Codec, text).GetString();
    // Deciphered bytes that are not valid GBK give the empty result.
    return text::GbkToUtf8(CRc4().CryptText(cipher, *gbkKey)).value_or(std::string());
}
