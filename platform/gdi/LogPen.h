/*
 * Holds a pen as four 32-bit members and converts them to and from 16 bytes. ToBytes and FromBytes
 * use the same index arithmetic in opposite directions, so a record that is read and written back
 * keeps its bytes.
 */
#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Constants.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace gdi {

// The 16-byte pen description of form documents: style, width (x, y), colour; little-endian.
struct LogPen {
    std::uint32_t style = PS_SOLID;
    std::int32_t widthX = 1;
    std::int32_t widthY = 1;
    COLORREF colour = 0;

    static constexpr std::size_t kSize = 16;

    std::array<std::uint8_t, kSize> ToBytes() const {
        std::array<std::uint8_t, kSize> out{};
        const std::uint32_t v[4] = {style, static_cast<std::uint32_t>(widthX), static_cast<std::uint32_t>(widthY),
                                    colour};
        for (std::size_t i = 0; i < 16; ++i) {
            // Byte i belongs to word i / 4: byte 6 is bits 16 to 23 of v[1], the x width.
            out[i] = static_cast<std::uint8_t>(v[i / 4] >> (8 * (i % 4)));
        }
        return out;
    }
    bool FromBytes(const void* bytes, std::size_t size) {
        // Nothing is assigned before this check, so a refused record leaves the pen as it was;
        // bytes past the sixteenth are ignored.
        if (bytes == nullptr || size < kSize) {
            return false;
        }
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        // Must start at zero, since the bytes are ORed in.
        std::uint32_t v[4] = {};
        for (std::size_t i = 0; i < 16; ++i) {
            v[i / 4] |= static_cast<std::uint32_t>(b[i]) << (8 * (i % 4));
        }
        style = v[0];
        widthX = static_cast<std::int32_t>(v[1]);
        widthY = static_cast<std::int32_t>(v[2]);
        colour = v[3];
        return true;
    }
    friend bool operator==(const LogPen&, const LogPen&) = default;
};

} // namespace gdi
