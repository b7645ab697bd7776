#include "archive/scan/ScanToJpeg.h"

#include "common/image/Dib.h"
#include "common/image/ImageFileIo.h"
#include "common/image/JpegOptions.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "platform/scan/Scanner.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace archivescan {

namespace {

// The page file from lines handed over from the top: encoded by the image class's JPEG encoder with the
// program's JPEG options (a grey line goes in as colour, as every page file is written), under a temporary
// name beside the path that becomes the path only when done says the lines were the page's.
bool WriteLinesJpeg(int width, int height, int channels, const std::function<const std::uint8_t*(int)>& lineOf,
                    const std::string& path, JpegOptions& options, const std::function<bool()>& done,
                    std::string& error) {
    std::vector<std::uint8_t> colourLine(channels == 1 ? static_cast<std::size_t>(width) * 3 : 0);
    JpegRows rows{width, height, false, false, image::kNewDibPelsPerMeter, image::kNewDibPelsPerMeter, {}};
    rows.row = [&](int y) -> const std::uint8_t* {
        const std::uint8_t* line = lineOf(y);
        if (channels == 3) {
            return line;
        }
        for (int x = 0; x < width; ++x) {
            std::memset(colourLine.data() + 3 * static_cast<std::size_t>(x), line[x], 3);
        }
        return colourLine.data();
    };
    std::string reason;
    bool encoded = false;
    bool whole = false;
    // A page file is a working copy in the program's own working folder: the record store puts its picture
    // into the database, and the folder goes with the program.
    const bool written = image::StreamImageFile(
        path,
        [&](const image::ByteSink& sink, std::string& why) {
            encoded = CHImgJpeg::EncodeRowsTo(rows, options, sink, why);
            whole = encoded && done();
            return whole;
        },
        sys::Durability::WorkingFile, reason);
    if (!written && (!encoded || whole)) {
        // The file could not be written (lines that were not the page's have their reason already).
        error = reason.empty() ? std::string("图片文件写入失败") : reason;
    }
    return written;
}

} // namespace

bool WritePageJpeg(const scan::Page& page, const std::string& path, JpegOptions& options, std::string& error) {
    if (page.width <= 0 || page.height <= 0 || (page.channels != 1 && page.channels != 3) ||
        page.pixels.size() != static_cast<std::size_t>(page.width) * page.height * page.channels) {
        error = "扫描页面无效";
        return false;
    }
    const std::size_t lineBytes = static_cast<std::size_t>(page.width) * page.channels;
    return WriteLinesJpeg(
        page.width, page.height, page.channels,
        [&](int y) { return page.pixels.data() + static_cast<std::size_t>(y) * lineBytes; }, path, options,
        [] { return true; }, error);
}

bool ScanPageToJpeg(scan::Scanner& scanner, const std::string& path, JpegOptions& options, std::string& error) {
    scan::Page page;
    bool streaming = false;
    if (!scanner.BeginPage(page, streaming, error)) {
        scanner.Cancel();
        return false;
    }
    if (streaming) {
        // The page is encoded while the device sends the rest. A line that never comes (the scan failed, or
        // the device sent fewer lines than it said) is a blank one, and the file is then not kept.
        const std::vector<std::uint8_t> blank(static_cast<std::size_t>(page.width) * page.channels, 255);
        const int promised = page.height;
        bool complete = true;
        bool scanned = true;
        const auto lineOf = [&](int y) {
            const std::uint8_t* line = scanner.PageLine(y);
            complete = complete && line != nullptr;
            return line != nullptr ? line : blank.data();
        };
        bool finished = false;
        const auto finish = [&] {
            finished = true;
            scanned = scanner.FinishPage(page, error);
            return scanned && complete && page.height == promised;
        };
        if (WriteLinesJpeg(page.width, promised, page.channels, lineOf, path, options, finish, error)) {
            return true;
        }
        if (!finished) {
            // The file could not be written: the rest of the page is read (its own failure says nothing
            // more) before the scan is cancelled.
            std::string ignored;
            scanner.FinishPage(page, ignored);
            scanner.Cancel();
            return false;
        }
        if (!scanned || (complete && page.height == promised)) {
            scanner.Cancel();
            return false;
        }
        // The frame was not the height the device said: the page is written as it came.
    }
    if (!WritePageJpeg(page, path, options, error)) {
        scanner.Cancel();
        return false;
    }
    return true;
}

} // namespace archivescan
