/*
 * Converts bytes to and from Base64 text with an alphabet whose last character can be chosen. The
 * constructor builds the alphabet and its inverse table, which Encode and Decode then index.
 * Decode reports no errors: foreign characters become zero bits and an incomplete last group is
 * dropped. The program-wide choice of last character is held apart, in an atomic.
 */
#include "common/codec/CBase64Codec.h"

#include <atomic>

namespace {

constexpr char kAlphabetStart[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// A function-local static, so it is initialised on first use, even when called during another
// file's static initialisation.
std::atomic<char>& ProgramEnd() {
    static std::atomic<char> end{CBase64Codec::kSlashEnd};
    return end;
}

bool IsAlphabetEnd(char c) {
    return c == CBase64Codec::kSlashEnd || c == CBase64Codec::kUnderscoreEnd;
}

} // namespace

// An unaccepted end character silently becomes kSlashEnd here, whereas SetProgramAlphabetEnd
// refuses it and keeps the current one.
CBase64Codec::CBase64Codec(char alphabetEnd) {
    m_alphabet = kAlphabetStart;
    m_alphabet += IsAlphabetEnd(alphabetEnd) ? alphabetEnd : kSlashEnd;
    m_values.fill(-1);
    for (std::size_t i = 0; i < m_alphabet.size(); ++i) {
        m_values[static_cast<unsigned char>(m_alphabet[i])] = static_cast<std::int8_t>(i);
    }
}

bool CBase64Codec::SetProgramAlphabetEnd(char alphabetEnd) {
    if (!IsAlphabetEnd(alphabetEnd)) {
        return false;
    }
    ProgramEnd().store(alphabetEnd);
    return true;
}

char CBase64Codec::ProgramAlphabetEnd() {
    return ProgramEnd().load();
}

void CBase64Codec::Encode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) {
    // Output is overwritten before input is read, so input must not point into it.
    output.assign(4 * (length / 3 + (length % 3 != 0 ? 1 : 0)), 0);
    const char* alphabet = m_alphabet.data();
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (std::uint32_t{input[i]} << 16) | (std::uint32_t{input[i + 1]} << 8) | input[i + 2];
        output[o++] = alphabet[(v >> 18) & 0x3F];
        output[o++] = alphabet[(v >> 12) & 0x3F];
        output[o++] = alphabet[(v >> 6) & 0x3F];
        output[o++] = alphabet[v & 0x3F];
    }
    if (length - i == 1) {
        // One byte left: 0x4D gives indexes 19 and 16, hence "TQ==".
        output[o++] = alphabet[input[i] >> 2];
        output[o++] = alphabet[(input[i] & 3) << 4];
        output[o++] = '=';
        output[o++] = '=';
    } else if (length - i == 2) {
        output[o++] = alphabet[input[i] >> 2];
        output[o++] = alphabet[((input[i] & 3) << 4) | (input[i + 1] >> 4)];
        output[o++] = alphabet[(input[i + 1] & 0x0F) << 2];
        output[o++] = '=';
    }
}

void CBase64Codec::Decode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) {
    const std::size_t groups = length / 4;
    output.assign(3 * groups, 0);
    auto value = [this](std::uint8_t c) -> std::uint32_t {
        const int v = m_values[c];
        return v < 0 ? 0 : static_cast<std::uint32_t>(v); // outside the alphabet, "=" included, counts as 0
    };
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* in = input + 4 * g;
        // "TQ==" gives 0x4D0000, so bytes 4D 00 00; its two "=" later cut off the last two.
        const std::uint32_t v = (value(in[0]) << 18) | (value(in[1]) << 12) | (value(in[2]) << 6) | value(in[3]);
        output[3 * g] = static_cast<std::uint8_t>(v >> 16);
        output[3 * g + 1] = static_cast<std::uint8_t>(v >> 8);
        output[3 * g + 2] = static_cast<std::uint8_t>(v);
    }
    // The "=" at the very end of the whole input count, also those after the last used group.
    std::size_t padding = 0;
    while (padding < length && input[length - 1 - padding] == '=') {
        ++padding;
    }
    // The test keeps the unsigned subtraction from wrapping: "====" has four "=" against three
    // bytes and gives empty output.
    output.resize(padding >= output.size() ? 0 : output.size() - padding);
}
