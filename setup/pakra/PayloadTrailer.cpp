/*
 * Packs the archive's start offset behind the magic text and reads it back, accepting only a start
 * that lies within the file.
 */
#include "setup/pakra/PayloadTrailer.h"

namespace setup {

std::string EncodeTrailer(std::uint64_t archiveStart) {
    std::string trailer(kTrailerMagic);
    for (int i = 0; i < 8; ++i) {
        trailer.push_back(static_cast<char>((archiveStart >> (8 * i)) & 0xFF));
    }
    return trailer;
}

std::optional<std::uint64_t> DecodeTrailer(std::string_view trailer, std::uint64_t fileSize) {
    if (trailer.size() != kTrailerBytes || trailer.substr(0, kTrailerMagic.size()) != kTrailerMagic ||
        fileSize < kTrailerBytes) {
        return std::nullopt;
    }
    std::uint64_t start = 0;
    // Runs from the highest byte down, undoing EncodeTrailer. The cast keeps bytes of 0x80 and
    // above from being sign-extended.
    for (int i = 7; i >= 0; --i) {
        start = start << 8 | static_cast<unsigned char>(trailer[kTrailerMagic.size() + static_cast<std::size_t>(i)]);
    }
    // The size test above keeps this subtraction from wrapping. A start equal to the result is
    // accepted and means an empty archive.
    if (start > fileSize - kTrailerBytes) {
        return std::nullopt;
    }
    return start;
}

} // namespace setup
