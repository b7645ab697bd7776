#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// TIFF files through libtiff, from and to memory: grey and palette pages of 1, 4 or 8 bits read as
// indexed images, every other page libtiff can read (colour, tiled, deeper samples, any compression)
// as 24 bits. Writing: 1-bit (fax group 3), 4- and 8-bit grey or palette, and 24-bit images.
class CHImgTiff : public CHImg {
public:
    static DibHandle Read(std::string_view path, int& pageCount, int pageIndex, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, int& pageCount, int pageIndex,
                               std::string& reason);
    static bool Encode(const DibHandle& dib, std::string& out);
    static bool Write(const DibHandle& dib, std::string_view path, std::string& reason);
};
