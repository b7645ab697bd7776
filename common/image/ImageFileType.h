#pragma once

#include <string>
#include <string_view>

// Image type codes, chosen by the file name's extension only; the content is never looked at.
namespace image {
enum ImageType {
    kTypeBmp = 0,
    kTypeJpeg = 1,
    kTypePng = 2,
    kTypeTiff = 3,
    kTypeGif = 4,
    kTypeIco = 5,
    kTypePcx = 6,
    kTypeTga = 7,
    kTypeOther = 9,
};
} // namespace image

// The type code of the path: the part after its last "." compared without letter case.
int GetImageFileType(std::string_view path);

namespace image {
// The kind of picture a file name tells, as people name it: "WebP", "HEIC", or the extension in capitals; "无扩展名"
// without one.
std::string KindOfFileName(std::string_view path);
} // namespace image
