// Arbitrary bytes as the header sections of a JPEG file: the reader checks every length before it reads
// and ends on every directory loop.
#include "common/image/CExifReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExifImageInfo info;
    std::memset(&info, 0, sizeof info);
    CExifReader reader(&info);
    reader.ReadJpegSections(data, size);
    return 0;
}
