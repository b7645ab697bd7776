#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 14-byte file header in front of a packed bitmap in a ".bmp" file: "BM", the file size, two reserved
// words and the offset of the pixel rows. The bitmap codec and the library's bitmap writer share it.
namespace image {

inline constexpr std::size_t kBmpFileHeaderSize = 14;

void AppendBmpFileHeader(std::string& out, std::uint32_t fileSize, std::uint32_t pixelOffset);

} // namespace image
