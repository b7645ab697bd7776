#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The library's own 6-bit text code (codec kind 0) and the base of the Base64 codec. Every packed
// character is an odd byte below 0x80 (a 6-bit value v is written as v * 2 + 1): the high six bits of
// each byte in order, and after every third byte one character with the low two bits of the group.
class CPackedCodec {
public:
    CPackedCodec() = default;
    virtual ~CPackedCodec() = default;

    virtual void Encode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length);
    virtual void Decode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length);

protected:
    // Filled by the Base64 codec; the packed code needs neither.
    std::string m_alphabet;
    std::array<std::int8_t, 256> m_values{}; // position of a character in the alphabet, -1 when absent
};
