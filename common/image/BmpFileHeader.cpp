/*
 * Appends to out, so call it before adding the bitmap: 2 + 4 + 2 + 2 + 4 bytes.
 */
#include "common/image/BmpFileHeader.h"

#include "common/image/Dib.h"

namespace image {

void AppendBmpFileHeader(std::string& out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
    out += "BM";
    AppendLe32(out, fileSize);
    AppendLe16(out, 0);
    AppendLe16(out, 0);
    AppendLe32(out, pixelOffset);
}

} // namespace image
