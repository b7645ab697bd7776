/*
 * Turns bytes into two-digit upper-case hexadecimal text and back, the functions for whole buffers
 * walking their input and leaving the digits to the single-byte ones.
 */
#include "common/crypto/HexText.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Gives -1 for a character outside the set, lower-case a to f included; HexToByte stops on it.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string ByteToHex(std::uint8_t byte) {
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// "7F" gives 7 * 16 + 15 = 127, "7g" gives 7, and an empty view gives 0.
std::uint8_t HexToByte(std::string_view twoCharacters) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 2 && i < twoCharacters.size(); ++i) {
        const int digit = DigitValue(twoCharacters[i]);
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint8_t>(value);
}

std::string BytesToHex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve(2 * count);
    // A null pointer gives an empty text whatever the count.
    for (std::size_t i = 0; i < count && bytes != nullptr; ++i) {
        text += ByteToHex(bytes[i]);
    }
    return text;
}

std::vector<std::uint8_t> HexToBytes(std::string_view text, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    // "ABC" with a count of 2 gives the one byte 0xAB: the second byte would need four characters.
    for (std::size_t i = 0; i < count && 2 * i + 2 <= text.size(); ++i) {
        bytes.push_back(HexToByte(text.substr(2 * i, 2)));
    }
    return bytes;
}
