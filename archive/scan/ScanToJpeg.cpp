#include "archive/scan/ScanToJpeg.h"

#include "common/image/CHImg.h"
#include "common/image/Dib.h"
#include "common/image/JpegOptions.h"
#include "platform/scan/Scanner.h"

#include <cstdio>
#include <cstring>

namespace archivescan {

bool WritePageJpeg(const scan::Page& page, const std::string& path, JpegOptions& options, std::string& error) {
    if (page.width <= 0 || page.height <= 0 ||
        page.pixels.size() != static_cast<std::size_t>(page.width) * page.height * page.channels) {
        error = "扫描页面无效";
        return false;
    }
    CHImg image;
    if (!image.Create(page.width, page.height, 24, nullptr)) {
        error = "内存不足";
        return false;
    }
    DibHandle dib = image.Detach();
    std::uint8_t* bits = FindDIBBits(dib.Lock());
    const std::int64_t stride = image::DibStride(page.width, 24);
    for (int y = 0; y < page.height; ++y) {
        // Bitmap rows run from the bottom; the scanner's from the top.
        std::uint8_t* row = bits + static_cast<std::size_t>(page.height - 1 - y) * static_cast<std::size_t>(stride);
        const std::uint8_t* source =
            page.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) * page.channels;
        for (int x = 0; x < page.width; ++x) {
            const std::uint8_t* pixel = source + static_cast<std::size_t>(x) * page.channels;
            const std::uint8_t red = pixel[0];
            const std::uint8_t green = page.channels == 3 ? pixel[1] : pixel[0];
            const std::uint8_t blue = page.channels == 3 ? pixel[2] : pixel[0];
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    const std::string temporary = path + ".part";
    if (!image.SaveJpeg(dib, temporary, options, false, false)) {
        error = image.GetLastError().empty() ? std::string("图片文件写入失败") : image.GetLastError();
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "图片文件写入失败";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool ScanPageToJpeg(scan::Scanner& scanner, const std::string& path, JpegOptions& options, std::string& error) {
    scan::Page page;
    if (!scanner.ScanPage(page, error)) {
        scanner.Cancel();
        return false;
    }
    if (!WritePageJpeg(page, path, options, error)) {
        scanner.Cancel();
        return false;
    }
    return true;
}

} // namespace archivescan
