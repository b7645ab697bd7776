#include "archive/scan/ScanToJpeg.h"

#include "common/image/Dib.h"
#include "common/image/ImageFileIo.h"
#include "common/image/JpegOptions.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "platform/scan/Scanner.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace archivescan {

bool WritePageJpeg(const scan::Page& page, const std::string& path, JpegOptions& options, std::string& error) {
    if (page.width <= 0 || page.height <= 0 || (page.channels != 1 && page.channels != 3) ||
        page.pixels.size() != static_cast<std::size_t>(page.width) * page.height * page.channels) {
        error = "扫描页面无效";
        return false;
    }
    // The encoder takes the scanner's rows as they stand, from the top; a grey page goes in as colour, as
    // every page file is written.
    const std::size_t lineBytes = static_cast<std::size_t>(page.width) * page.channels;
    std::vector<std::uint8_t> colourLine(page.channels == 1 ? static_cast<std::size_t>(page.width) * 3 : 0);
    JpegRows rows{page.width, page.height, false, false, image::kNewDibPelsPerMeter, image::kNewDibPelsPerMeter, {}};
    rows.row = [&](int y) -> const std::uint8_t* {
        const std::uint8_t* line = page.pixels.data() + static_cast<std::size_t>(y) * lineBytes;
        if (page.channels == 3) {
            return line;
        }
        for (int x = 0; x < page.width; ++x) {
            std::memset(colourLine.data() + 3 * static_cast<std::size_t>(x), line[x], 3);
        }
        return colourLine.data();
    };
    std::string reason;
    // A page file is a working copy in the program's own working folder: the record store puts its picture
    // into the database, and the folder goes with the program.
    const bool written = image::StreamImageFile(
        path,
        [&](const image::ByteSink& sink, std::string& why) {
            return CHImgJpeg::EncodeRowsTo(rows, options, sink, why);
        },
        image::Durability::WorkingFile, reason);
    if (!written) {
        error = reason.empty() ? std::string("图片文件写入失败") : reason;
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
