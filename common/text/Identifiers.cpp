/*
 * Makes identifier texts out of random GUID bytes and reads integers from text. NewGuidString
 * writes the bytes out directly, while NewShortIdString turns them into 32 hexadecimal characters
 * and folds each half, together with the tick count, into eight.
 */
#include "common/text/Identifiers.h"

#include "common/text/CFuncString.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

using GuidBytes = std::array<std::uint8_t, 16>;

// A version-4 GUID from the kernel's random source.
GuidBytes NewGuid() {
    GuidBytes bytes{};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so the rest is requested again.
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    if (filled < bytes.size()) {
        std::random_device device;
        // The fallback fills all sixteen bytes anew, including those already received.
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(device());
        }
    }
    // Byte 6 carries the version and byte 8 the variant, so the third group starts with 4 and the
    // fourth with 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

// The GUID's eleven fields as hexadecimal: "%08X", "%04X", "%04X", then each last byte "%02X".
std::array<std::string, 11> GuidFields(const GuidBytes& g) {
    auto hex = [](unsigned value, int digits) {
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
        return std::string(buffer);
    };
    std::array<std::string, 11> fields;
    // The first byte is made unsigned before the shift, since 0x80 or more moved up by 24 bits
    // doesn't fit a signed int.
    fields[0] = hex(static_cast<unsigned>(g[0]) << 24 | g[1] << 16 | g[2] << 8 | g[3], 8);
    fields[1] = hex(static_cast<unsigned>(g[4] << 8 | g[5]), 4);
    fields[2] = hex(static_cast<unsigned>(g[6] << 8 | g[7]), 4);
    for (int i = 0; i < 8; ++i) {
        fields[3 + i] = hex(g[8 + i], 2);
    }
    return fields;
}

// Milliseconds since the machine started, as a 32-bit tick count.
std::uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits for the multiplication, then cut to 32, so the count wraps to zero after
    // about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

std::uint32_t DigitProduct(std::string_view digits) {
    std::uint32_t product = 1;
    for (char c : digits) {
        // The factor is the character's code plus one, not the digit's value: '0' counts as 49.
        // The product wraps modulo 2^32.
        product *= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) + 1;
    }
    return product;
}

} // namespace

// Written digit by digit: a statistics refresh makes one for every row it writes.
std::string NewGuidString() {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const GuidBytes bytes = NewGuid();
    // Filled with dashes beforehand, so that skipping a position at bytes 4, 6, 8 and 10 leaves
    // the separator standing.
    std::string text(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            ++at;
        }
        text[at++] = kHexDigits[bytes[i] >> 4];
        text[at++] = kHexDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string NewShortIdString() {
    std::string digits;
    for (const auto& field : GuidFields(NewGuid())) {
        digits += field;
    }
    // The eleven fields add up to 8 + 4 + 4 + 8 * 2 = 32 characters, which gives two halves of 16.
    // The unsigned subtraction may wrap, and the result still fits eight hexadecimal digits.
    std::uint32_t first = DigitProduct(std::string_view(digits).substr(0, 16)) - TickCount();
    std::uint32_t second = DigitProduct(std::string_view(digits).substr(16, 16)) - TickCount();
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%08X%08X", first, second);
    return buffer;
}

int ParseIntText(std::string_view text) {
    return CFuncString::StringToInt(text);
}
