/*
 * Converts between PCX data of three 8-bit planes and 24-bit bitmaps whose rows are stored
 * bottom-up. Reading checks the header and sizes, unpacks one line of runs at a time into a buffer
 * of three planes, and interleaves them into bitmap pixels. Writing goes the other way, appending
 * the header and then three coded planes per line to a string, which reaches the disk only when
 * encoding succeeded. A failed read returns an empty handle, and a successful one clears the
 * reason text.
 */
#include "common/image/codecs/CHImgPcx.h"

#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kManufacturer = 10;
// A coded byte from 192 to 255 is a run count with the length in its low six bits, so 63 is the
// longest run and 192 + 63 = 255 still fits one byte.
constexpr int kRunFlag = 192;
constexpr int kMaxRun = 63;

std::string FileLabel(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// One coded plane: runs of 2 to 63 equal bytes, and single bytes that would read as a run count.
void EncodePlane(const std::uint8_t* in, std::size_t length, std::string& out) {
    // The bytes 7 7 7 200 5 come out as 195 7, 193 200, 5. Each call starts afresh, so no run
    // crosses from one plane into the next.
    std::size_t i = 0;
    while (i < length) {
        std::size_t run = 1;
        while (i + run < length && in[i + run] == in[i] && run < kMaxRun) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<char>(kRunFlag + run));
            out.push_back(static_cast<char>(in[i]));
        } else if (in[i] >= kRunFlag) {
            // A lone 200 written plainly would be read back as a run of 8, so it goes out as a run
            // of one.
            out.push_back(static_cast<char>(kRunFlag + 1));
            out.push_back(static_cast<char>(in[i]));
        } else {
            out.push_back(static_cast<char>(in[i]));
        }
        i += run;
    }
}

} // namespace

DibHandle CHImgPcx::Read(std::string_view path, const image::ImageServices* services, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), services, reason, path);
}

DibHandle CHImgPcx::ReadBytes(const std::uint8_t* data, std::size_t size, const image::ImageServices* services,
                              std::string& reason, std::string_view fileName) {
    // The plain empty returns below rely on this default; other failures replace it with their own
    // text.
    reason = std::string(image::kReasonDamaged);
    // The size is tested first because everything up to byte 67 of the header is read without
    // further checks.
    if (size < kHeaderSize || data[0] != kManufacturer) {
        return {};
    }
    if (data[3] != 8 || data[65] != 3) {
        // Colour-table and black-and-white files are PCX too, of kinds this reader does not decode.
        const int bits = data[3];
        const int planes = data[65];
        // The text names bits times planes: one bit in four planes is reported as 4. Combinations
        // outside this list keep the damaged reason.
        if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && (planes == 1 || planes == 3 || planes == 4)) {
            reason = std::string(image::kReasonUnsupportedKind) + std::to_string(bits * planes) + "位" +
                     (planes == 1 && bits == 8 ? "调色板" : "") + "PCX";
        }
        return {};
    }
    const int xMin = image::ReadLe16(data + 4);
    const int yMin = image::ReadLe16(data + 6);
    const int xMax = image::ReadLe16(data + 8);
    const int yMax = image::ReadLe16(data + 10);
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    const std::size_t bytesPerLine = image::ReadLe16(data + 66);
    if (auto why = image::CheckImageSize(width, height, 24); !why.empty()) {
        reason = std::string(why);
        return {};
    }
    // Two bytes give at most a run of 63: more lines than the bytes can fill is a damaged file.
    const std::uint64_t needed = static_cast<std::uint64_t>(bytesPerLine) * 3 * static_cast<std::uint64_t>(height);
    // The pixel loop reads width bytes from each plane, so a shorter line is refused. The ratio 63
    // / 2 is rounded up to 32: a 640 by 480 picture with 640 bytes per line needs 921600 bytes,
    // hence at least 28800 after the header. Testing before Create keeps a tiny file from claiming
    // a huge bitmap.
    if (bytesPerLine < static_cast<std::size_t>(width) ||
        needed > static_cast<std::uint64_t>(size - kHeaderSize) * 32) {
        return {};
    }
    CHImg img;
    if (!img.Create(width, height, 24, nullptr)) {
        reason = img.GetLastError();
        return {};
    }
    DibHandle dib = img.Detach();
    image::Progress progress(services, "正在读取图象 " + FileLabel(fileName) + "，请稍候...");
    std::uint8_t* rows = FindDIBBits(dib.Lock());
    const auto stride = static_cast<std::size_t>(image::DibStride(width, 24));
    std::vector<std::uint8_t> line(bytesPerLine * 3);
    const std::uint8_t* p = data + kHeaderSize;
    const std::uint8_t* end = data + size;
    for (int y = 0; y < height; ++y) {
        std::size_t x = 0;
        // The three planes of a line are filled as one stretch, so a run may cross from one plane
        // into the next. Input that ends early discards the whole picture.
        while (x < line.size()) {
            if (p >= end) {
                return {};
            }
            const std::uint8_t b = *p++;
            // 195 repeats the next byte three times. A count byte of 192 gives zero repeats, yet
            // its value byte is still consumed.
            if (b >= kRunFlag) {
                if (p >= end) {
                    return {};
                }
                // A run is cut at the end of its line.
                const std::size_t count = std::min<std::size_t>(b & kMaxRun, line.size() - x);
                std::memset(line.data() + x, *p++, count);
                x += count;
            } else {
                line[x++] = b;
            }
        }
        // The file's first line is the top of the picture; planes red, green, blue.
        std::uint8_t* out = rows + static_cast<std::size_t>(height - 1 - y) * stride;
        // Only width bytes of each plane are used; padding up to bytesPerLine is decoded but
        // dropped.
        for (int i = 0; i < width; ++i) {
            out[i * 3 + 2] = line[static_cast<std::size_t>(i)];
            out[i * 3 + 1] = line[bytesPerLine + static_cast<std::size_t>(i)];
            out[i * 3] = line[2 * bytesPerLine + static_cast<std::size_t>(i)];
        }
        progress.SetPos((y + 1) * 100 / height);
    }
    reason.clear();
    return dib;
}

bool CHImgPcx::Encode(const DibHandle& dib, const image::ImageServices* services, std::string& out,
                      std::string_view fileName) {
    if (DIBColorKind(dib) != image::kKind24) {
        return false;
    }
    auto l = image::ParseDib(dib.Lock(), dib.Size());
    if (!l || l->compression != image::BI_RGB || l->height < 0) {
        return false;
    }
    const BITMAPINFOHEADER h = image::ReadInfoHeader(dib.Lock());
    const int width = l->width;
    const int height = l->height;
    // Lines are padded to an even length: width 5 gives 6. The padding byte stays zero because the
    // copy loop fills only width entries.
    const std::size_t bytesPerLine = static_cast<std::size_t>(width + (width & 1));
    std::uint8_t header[kHeaderSize] = {};
    header[0] = kManufacturer;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // The header holds the last column and row, not the size. The minimum corner stays zero from
    // the initialisation, so the reader's max - min + 1 gives the width back.
    image::WriteLe16(header + 8, static_cast<std::uint16_t>(width - 1));
    image::WriteLe16(header + 10, static_cast<std::uint16_t>(height - 1));
    // Pixels per metre become dots per inch, with the fraction cut off: 2835 gives 72.
    image::WriteLe16(header + 12, static_cast<std::uint16_t>(h.biXPelsPerMeter * 0.0254000508));
    image::WriteLe16(header + 14, static_cast<std::uint16_t>(h.biYPelsPerMeter * 0.0254000508));
    header[65] = 3;
    image::WriteLe16(header + 66, static_cast<std::uint16_t>(bytesPerLine));
    image::WriteLe16(header + 68, 1);
    out.assign(reinterpret_cast<const char*>(header), kHeaderSize);
    image::Progress progress(services, "正在存储图象 " + FileLabel(fileName) + "，请稍候...");
    std::vector<std::uint8_t> plane(bytesPerLine);
    const std::uint8_t* rows = dib.Lock() + l->bitsOffset;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rows + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(l->stride);
        for (int channel = 2; channel >= 0; --channel) { // red, green, blue
            for (int x = 0; x < width; ++x) {
                plane[static_cast<std::size_t>(x)] = in[x * 3 + channel];
            }
            EncodePlane(plane.data(), plane.size(), out);
        }
        progress.SetPos((y + 1) * 100 / height);
    }
    return true;
}

bool CHImgPcx::Write(const DibHandle& dib, std::string_view path, const image::ImageServices* services,
                     std::string& reason) {
    std::string bytes;
    // A refusal by Encode is reported as false with an empty reason, and nothing is written.
    if (!Encode(dib, services, bytes, path)) {
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
