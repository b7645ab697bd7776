#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// GIF files with the program's own LZW coder: the first image of a file reads as a 1-, 4- or 8-bit image;
// an image with a colour table is written as one "GIF89a" image with a global colour table.
class CHImgGif : public CHImg {
public:
    static DibHandle Read(std::string_view path, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason);
    static bool Encode(const DibHandle& dib, std::string& out, bool interlace = false);
    static bool Write(const DibHandle& dib, std::string_view path, std::string& reason);

    // Bits per pixel from an information or core header.
    static int GifBitsPerPixel(const std::uint8_t* dib);
};
