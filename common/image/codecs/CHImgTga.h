#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// Truevision TGA files of true colour, plain or run-length coded, 15, 16, 24 or 32 bits a pixel, in any
// row and column order; 24-bit images are written plain, top row first.
class CHImgTga : public CHImg {
public:
    static constexpr std::size_t kHeaderSize = 18;

    static DibHandle Read(std::string_view path, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason);
    static bool Encode(const DibHandle& dib, std::string& out);
    static bool Write(const DibHandle& dib, std::string_view path, std::string& reason);
};
