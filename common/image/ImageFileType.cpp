/*
 * Turns a file name's extension into a type code for picking a codec, or into a kind name for
 * messages. Both functions upper-case the text after the last dot and work on that alone. An
 * unlisted extension is no error but gives kTypeOther.
 */
#include "common/image/ImageFileType.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

int GetImageFileType(std::string_view path) {
    // Directories are not cut off first: "a.png/b" gives "PNG/B", which matches no entry and so
    // comes out as kTypeOther.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return image::kTypeOther;
    }
    std::string ext;
    for (char c : path.substr(dot + 1)) {
        // The unsigned cast is needed because std::toupper is undefined for negative values, which
        // bytes above 127 give where char is signed.
        ext.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    static constexpr std::array<std::pair<std::string_view, int>, 11> kTypes = {{
        {"BMP", image::kTypeBmp},
        {"DIB", image::kTypeBmp},
        {"JPG", image::kTypeJpeg},
        {"JPE", image::kTypeJpeg},
        {"JPEG", image::kTypeJpeg},
        {"PNG", image::kTypePng},
        {"TIF", image::kTypeTiff},
        {"TIFF", image::kTypeTiff},
        {"GIF", image::kTypeGif},
        {"ICO", image::kTypeIco},
        {"PCX", image::kTypePcx},
    }};
    for (const auto& [name, type] : kTypes) {
        if (ext == name) {
            return type;
        }
    }
    return ext == "TGA" ? image::kTypeTga : image::kTypeOther;
}

namespace image {

std::string KindOfFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A trailing dot, as in "photo.", counts as having no extension.
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return "无扩展名";
    }
    std::string ext;
    for (char c : name.substr(dot + 1)) {
        ext.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return ext == "WEBP" ? std::string("WebP") : ext;
}

} // namespace image
