#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// Icon files of 1-, 4- or 8-bit images; the icon's own bitmap header gives its depth and size. PNG and
// true-colour icons are not read. Writing makes a one-icon file with an all-opaque mask.
class CHImgIco : public CHImg {
public:
    static DibHandle Read(std::string_view path, int& iconCount, int iconIndex, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, int& iconCount, int iconIndex,
                               std::string& reason);
    // False (without a message) for an image without a colour table or too deep or large for an icon.
    static bool Encode(const DibHandle& dib, std::string& out);
    static bool Write(const DibHandle& dib, std::string_view path, std::string& reason);
    // Bytes of the opaque mask under an icon image.
    static std::size_t MaskBytes(int width, int height) {
        return static_cast<std::size_t>((width + 31) / 32) * 4 * static_cast<std::size_t>(height);
    }
};
