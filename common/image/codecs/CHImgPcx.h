#pragma once

#include "common/image/CHImg.h"

#include <string>
#include <string_view>

// PCX files of three 8-bit planes (true colour), run-length coded, read and written.
class CHImgPcx : public CHImg {
public:
    static constexpr std::size_t kHeaderSize = 128;

    static DibHandle Read(std::string_view path, const image::ImageServices* services, std::string& reason);
    static DibHandle ReadBytes(const std::uint8_t* data, std::size_t size, const image::ImageServices* services,
                               std::string& reason, std::string_view fileName = {});
    // Only 24-bit images.
    static bool Encode(const DibHandle& dib, const image::ImageServices* services, std::string& out,
                       std::string_view fileName = {});
    static bool Write(const DibHandle& dib, std::string_view path, const image::ImageServices* services,
                      std::string& reason);
};
