#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// PNG files through libpng: every colour type reads as a 1-, 4-, 8- or 24-bit image (alpha dropped, 16-bit
// samples cut to 8, 2-bit samples widened); 1-, 4-, 8- and 24-bit images are written.
class CHImgPng : public CHImg {
public:
    static DibHandle Read(std::string_view path, const image::ImageServices* services, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, const image::ImageServices* services,
                               std::string& reason, std::string_view fileName = {});
    static bool Encode(const DibHandle& dib, const image::ImageServices* services, std::string& out,
                       std::string_view fileName = {});
    static bool Write(const DibHandle& dib, std::string_view path, const image::ImageServices* services,
                      std::string& reason);
};
