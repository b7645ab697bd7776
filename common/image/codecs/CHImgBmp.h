#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// Windows bitmap files: with or without the 14-byte file header, information (and larger) or core
// headers, 1 to 32 bits per pixel, bit fields and run lengths as stored (the image decodes them), rows
// bottom-up or top-down (top-down rows are turned bottom-up here).
class CHImgBmp : public CHImg {
public:
    static DibHandle Read(std::string_view path, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason);
    // The file bytes of a bitmap with a 40-byte header; nothing when it has another header.
    static bool Encode(const DibHandle& dib, std::string& out);
    static bool Write(const DibHandle& dib, std::string_view path, std::string& reason);
};
