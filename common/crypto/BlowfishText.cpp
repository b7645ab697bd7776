/*
 * Enciphers and deciphers text by passing its GBK bytes through the Blowfish cipher and
 * CTextCoder, one function undoing the other. Both take the program's Base64 character, so the two
 * ends must have chosen the same one. The empty string stands for every refusal, and the caller
 * cannot tell which step refused.
 */
#include "common/crypto/BlowfishText.h"

#include "common/codec/CTextCoder.h"
#include "common/crypto/CBlowfishCipher.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

std::string BlowfishEncryptText(std::string_view text, std::string_view key) {
    if (text.empty() || key.empty()) {
        return {};
    }
    const std::optional<std::string> gbkText = text::Utf8ToGbk(text);
    const std::optional<std::string> gbkKey = text::Utf8ToGbk(key);
    if (!gbkText || !gbkKey) {
        return {};
    }
    CBlowfishCipher cipher(gbkKey->data(), gbkKey->size());
    // Padding adds a block even when the last one is full: 5 bytes give 8, but 8 bytes give 16.
    std::vector<std::uint8_t> block(CBlowfishCipher::GetPaddedLength(gbkText->size(), true, false), 0);
    std::copy(gbkText->begin(), gbkText->end(), block.begin());
    if (!cipher.EncryptInPlace(block.data(), block.size())) {
        return {};
    }
    return CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, block.data(), block.size()).GetString();
}

std::string BlowfishDecryptText(std::string_view text, std::string_view key) {
    if (text.empty() || key.empty()) {
        return {};
    }
    const std::optional<std::string> gbkKey = text::Utf8ToGbk(key);
    if (!gbkKey) {
        return {};
    }
    CTextCoder decoded(CTextCoder::kDecode, CTextCoder::kBase64Codec, text);
    const std::size_t length = decoded.GetLength();
    // Cipher text is whole 8-byte blocks, so any other length cannot be deciphered.
    if (length == 0 || length % 8 != 0) {
        return {};
    }
    CBlowfishCipher cipher(gbkKey->data(), gbkKey->size());
    std::vector<std::uint8_t> block(length, 0);
    if (!cipher.Decrypt(decoded.GetData(), block.data(), length)) {
        return {};
    }
    // The text ends at the first zero byte, so a text holding one itself comes back cut there.
    const auto end = std::find(block.begin(), block.end(), 0);
    return text::GbkToUtf8(std::string(block.begin(), end)).value_or(std::string());
}
