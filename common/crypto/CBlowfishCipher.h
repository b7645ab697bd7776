#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Blowfish block cipher (64-bit block, 16 rounds, key of 1 to 56 bytes) with the chaining modes
// ECB, CBC and CFB. A block's halves are read most significant byte first, the byte order of the
// published test vectors, so ECB output equals that of any conforming implementation.
struct BlowfishBlock {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

class CBlowfishCipher {
public:
    using SBlock = BlowfishBlock;

    static constexpr int kEcb = 0;
    static constexpr int kCbc = 1;
    static constexpr int kCfb = 2;

    // A key longer than 56 bytes is cut to 56. An empty key leaves the cipher unusable: every
    // operation then fails with "Incorrect key length".
    CBlowfishCipher(const void* key, std::size_t keyLength, SBlock chain = {});

    bool IsValid() const { return m_valid; }
    const std::string& GetError() const { return m_strError; }

    void EncryptBlock(SBlock& block) const;
    void DecryptBlock(SBlock& block) const;

    // Whole buffers; the length must be a non-zero multiple of 8, else "Incorrect buffer length" and
    // nothing is touched. Every call starts from the object's chain block and leaves it as it was.
    bool Encrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t length, int mode = kEcb);
    bool Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t length, int mode = kEcb);
    bool EncryptInPlace(std::uint8_t* buffer, std::size_t length, int mode = kEcb);
    bool DecryptInPlace(std::uint8_t* buffer, std::size_t length, int mode = kEcb);

    // (length / 8 + (1 when length % 8 != 0 or pad) + (1 when extra)) * 8
    static std::size_t GetPaddedLength(std::size_t length, bool pad, bool extra);

    static constexpr std::size_t kMaxKeyLength = 56;

private:
    bool Check(const std::uint8_t* input, const std::uint8_t* output, std::size_t length, int mode);
    std::uint32_t Round(std::uint32_t x) const;

    SBlock m_initialChain;
    SBlock m_chain;
    std::uint32_t m_p[18];
    std::uint32_t m_s[4][256];
    bool m_valid = false;
    std::string m_strError;
};
