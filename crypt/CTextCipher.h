#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The encryption library's text cipher. All texts are GBK bytes. A text is packed into a block of
// (L / 8 + 2) * 8 bytes (the text, zeros, and L as 32-bit little-endian in the last four bytes),
// enciphered with Blowfish in ECB mode, written as Base64 ("+/" alphabet) and followed by the 24-character
// marker, so that an encrypted text is recognised without its key.
class CTextCipher {
public:
    virtual ~CTextCipher() = default;

    // Base64 of the enciphered block; empty (after a message) for an empty text or key.
    std::string EncryptRaw(std::string_view text, std::string_view key) const;
    // The text, or empty when the input is not a raw encryption under this key.
    std::string DecryptRaw(std::string_view text, std::string_view key) const;

    std::string Encrypt(std::string_view text, std::string_view key) const;
    std::string Decrypt(std::string_view text, std::string_view key) const;
    bool IsEncrypted(std::string_view text) const;

    // Accepts every GBK character: a byte up to 0x80 stands alone; a lead byte 0x81-0xFE takes a trail
    // byte 0x40-0xFE other than 0x7F. An empty sequence is accepted.
    static bool IsGbkText(const std::uint8_t* bytes, std::size_t length);

    // The raw encryption of the library's marker text under its own key: 24 characters ending in "==".
    static std::string Marker();

    static constexpr std::size_t kMarkerLength = 24;
    static constexpr char kBase64End = '/';
};

// The text block's layout: zero it, copy the text to its start, store the length in its last four bytes.
void PackTextBlock(const char* text, std::size_t length, std::uint8_t* block, std::size_t blockLength);
// The length stored in the last four bytes of a block (0 for a block shorter than four bytes).
std::uint32_t GetPackedTextLength(const std::uint8_t* block, std::size_t blockLength);
