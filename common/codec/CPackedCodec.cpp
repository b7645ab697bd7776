/*
 * Encode and Decode mirror each other: both size the output first, then walk it group by group,
 * keeping the low bit pairs at shifts 4, 2 and 0 of the group's last character.
 */
#include "common/codec/CPackedCodec.h"

namespace {

std::uint8_t PackedChar(unsigned value) {
    return static_cast<std::uint8_t>((value & 0x3F) * 2 + 1);
}

// Drops bits 0 and 7, so any byte decodes to some value and none is refused.
unsigned PackedValue(std::uint8_t c) {
    return (c >> 1) & 0x3F;
}

} // namespace

void CPackedCodec::Encode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) {
    const std::size_t rest = length % 3;
    // A short group of n bytes takes n + 1 characters: 4 input bytes give 4 + 1 + 1 = 6.
    output.assign((length / 3) * 4 + rest + (rest != 0 ? 1 : 0), 0);
    std::size_t o = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t group = length - i < 3 ? length - i : 3;
        unsigned low = 0;
        for (std::size_t k = 0; k < group; ++k) {
            output[o++] = PackedChar(input[i + k] >> 2);
            // The byte 0x41 alone becomes 0x21 0x21: its high bits are 16, and its low bits 01 at
            // shift 4 are 16 too.
            low |= static_cast<unsigned>(input[i + k] & 3) << (4 - 2 * k);
        }
        output[o++] = PackedChar(low);
    }
}

void CPackedCodec::Decode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) {
    const std::size_t rest = length % 4;
    output.assign((length / 4) * 3 + rest - (rest != 0 ? 1 : 0), 0);
    std::size_t o = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        const std::size_t group = length - i < 4 ? length - i : 4;
        if (group < 2) {
            break; // a lone last character carries no byte
        }
        const std::size_t bytes = group - 1;
        const unsigned low = PackedValue(input[i + bytes]);
        for (std::size_t k = 0; k < bytes; ++k) {
            output[o++] = static_cast<std::uint8_t>((PackedValue(input[i + k]) << 2) | ((low >> (4 - 2 * k)) & 3));
        }
    }
}
