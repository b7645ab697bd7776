#pragma once

#include "common/CFuncBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The RC4 stream cipher as published: key scheduling, then each byte XOR-ed with the next key-stream
// byte; the indices carry over from one Process call to the next.
class CRc4 : public CFuncBase {
public:
    CRc4() = default;
    ~CRc4() override = default;

    // An empty key cannot be scheduled: refused, the state stays as it was.
    bool SetKey(const void* key, std::size_t keyLength);
    void Process(void* buffer, std::size_t length);
    bool Crypt(void* buffer, std::size_t length, std::string_view keyText);
    // The text's bytes through Crypt; empty for an empty key.
    std::string CryptText(std::string_view text, std::string_view key);

private:
    std::uint8_t m_state[256] = {};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// Base64 (the program's alphabet) of the text's GBK bytes through RC4, and back. Texts and keys are
// UTF-8; an empty key, or a text GBK cannot hold, gives the empty result.
std::string Rc4EncryptText(std::string_view text, std::string_view key);
std::string Rc4DecryptText(std::string_view text, std::string_view key);
