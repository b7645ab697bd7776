/*
 * Holds a brush description and converts it to and from a fixed byte layout that does not depend
 * on the host's byte order or struct padding.
 */
#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Constants.h"

#include <array>
#include <cstdint>

namespace gdi {

// The 12-byte brush description of form documents: style, colour, hatch; little-endian.
struct LogBrush {
    std::uint32_t style = BS_SOLID;
    COLORREF colour = 0xFFFFFF;
    std::uint32_t hatch = 0;

    static constexpr std::size_t kSize = 12;

    std::array<std::uint8_t, kSize> ToBytes() const {
        std::array<std::uint8_t, kSize> out{};
        const std::uint32_t v[3] = {style, colour, hatch};
        for (std::size_t i = 0; i < kSize; ++i) {
            // Byte i comes from word i / 4, lowest byte first: colour 0x112233 fills bytes 4 to 7
            // with 33 22 11 00.
            out[i] = static_cast<std::uint8_t>(v[i / 4] >> (8 * (i % 4)));
        }
        return out;
    }
    bool FromBytes(const void* bytes, std::size_t size) {
        // Refused input leaves the fields as they were; bytes beyond the twelfth are ignored.
        if (bytes == nullptr || size < kSize) {
            return false;
        }
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        std::uint32_t v[3] = {};
        for (std::size_t i = 0; i < kSize; ++i) {
            v[i / 4] |= static_cast<std::uint32_t>(b[i]) << (8 * (i % 4));
        }
        style = v[0];
        colour = v[1];
        hatch = v[2];
        return true;
    }
    friend bool operator==(const LogBrush&, const LogBrush&) = default;
};

} // namespace gdi
