/*
 * Turns a text into Base64 of a Blowfish-enciphered block and back. The raw pair does the work;
 * Encrypt and Decrypt add or cut the marker at the end, and the marker is itself a raw encryption
 * of a fixed text. Decryption has no checksum to go by: it judges the key by whether the stored
 * length fits the block and the bytes form GBK text. Failures come back as an empty string.
 */
#include "crypt/CTextCipher.h"

#include "common/codec/CTextCoder.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CBlowfishCipher.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

void PackTextBlock(const char* text, std::size_t length, std::uint8_t* block, std::size_t blockLength) {
    std::memset(block, 0, blockLength);
    if (blockLength < 4) {
        return;
    }
    // The copy stops short of the last four bytes, which hold the length; the length stored is
    // still the full one.
    std::memcpy(block, text, std::min(length, blockLength - 4));
    const auto stored = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 300 is 0x12C and is stored as 2C 01 00 00.
        block[blockLength - 4 + i] = static_cast<std::uint8_t>(stored >> (8 * i));
    }
}

std::uint32_t GetPackedTextLength(const std::uint8_t* block, std::size_t blockLength) {
    if (blockLength < 4) {
        return 0;
    }
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
        length = (length << 8) | block[blockLength - 4 + i];
    }
    return length;
}

std::string CTextCipher::EncryptRaw(std::string_view text, std::string_view key) const {
    if (text.empty()) {
        ui::MessageBox("加密文本不能为空！");
        return {};
    }
    if (key.empty()) {
        ui::MessageBox("密码不能为空！");
        return {};
    }
    CBlowfishCipher cipher(key.data(), key.size());
    // The extra eight bytes make sure the length field never overlaps the text: a text of 8 bytes
    // gets a block of 24.
    std::vector<std::uint8_t> block(CBlowfishCipher::GetPaddedLength(text.size(), true, false) + 8);
    PackTextBlock(text.data(), text.size(), block.data(), block.size());
    if (!cipher.EncryptInPlace(block.data(), block.size())) {
        return {};
    }
    return CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, block.data(), block.size(), kBase64End)
        .GetString();
}

std::string CTextCipher::DecryptRaw(std::string_view text, std::string_view key) const {
    if (text.size() % 4 != 0 || key.empty()) {
        return {};
    }
    CTextCoder decoded(CTextCoder::kDecode, CTextCoder::kBase64Codec, text, kBase64End);
    const std::size_t n = decoded.GetLength();
    // ECB works on whole blocks of eight bytes, so another length cannot be a raw encryption.
    if (n == 0 || n % 8 != 0) {
        return {};
    }
    CBlowfishCipher cipher(key.data(), key.size());
    std::vector<std::uint8_t> block(n, 0);
    if (!cipher.Decrypt(decoded.GetData(), block.data(), n)) {
        return {};
    }
    const std::uint32_t stored = GetPackedTextLength(block.data(), n);
    // The smallest block is 16 bytes, and testing that first keeps n - 16 from wrapping round. For
    // n = 24 a stored length of 8 to 24 passes; the upper limit keeps the scans below inside the
    // block.
    if (n < 16 || stored < n - 16 || stored > n) {
        return {};
    }
    if (!IsGbkText(block.data(), stored)) {
        return {};
    }
    // The text ends at its first zero byte, even if the stored length goes further.
    const auto end = std::find(block.begin(), block.begin() + stored, 0);
    return std::string(block.begin(), end);
}

std::string CTextCipher::Encrypt(std::string_view text, std::string_view key) const {
    std::string raw = EncryptRaw(text, key);
    if (!raw.empty()) {
        raw += Marker();
    }
    return raw;
}

std::string CTextCipher::Decrypt(std::string_view text, std::string_view key) const {
    // Cuts the last 24 characters without comparing them with the marker; IsEncrypted does that. A
    // text of 24 characters or fewer leaves nothing to decrypt.
    const std::string_view raw = text.size() > kMarkerLength ? text.substr(0, text.size() - kMarkerLength) : "";
    return DecryptRaw(raw, key);
}

bool CTextCipher::IsEncrypted(std::string_view text) const {
    return text.size() > kMarkerLength && text.substr(text.size() - kMarkerLength) == Marker();
}

bool CTextCipher::IsGbkText(const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] <= 0x80) {
            continue;
        }
        if (bytes[i] == 0xFF || i + 1 >= length) {
            return false;
        }
        // Steps over the trail byte as well, so that it is not taken for a lead byte in the next
        // round.
        const std::uint8_t trail = bytes[++i];
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
            return false;
        }
    }
    return true;
}

// The same text and key encipher to the same characters, so the marker can be worked out anew on
// each call and compared directly.
std::string CTextCipher::Marker() {
    return CTextCipher().EncryptRaw(crypto::BuiltInSecret(crypto::Secret::LibraryMarkerText),
                                    crypto::BuiltInSecret(crypto::Secret::LibraryKey));
}
