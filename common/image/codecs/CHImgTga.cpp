/*
 * Converts between true-colour TGA data and bitmaps. Reading checks the header and whether the
 * remaining bytes could hold the picture, collects all pixels in file order in one buffer, and
 * then places them row by row according to the orientation flags. Writing produces only
 * uncompressed 24-bit files with the top row first. Files are read and written whole, so encoding
 * errors show up before anything reaches the disk.
 */
#include "common/image/codecs/CHImgTga.h"

#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kColourMapped = 1;
constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kGrey = 3;
// The run-length types are the plain ones plus 8.
constexpr std::uint8_t kColourMappedRle = 9;
constexpr std::uint8_t kTrueColourRle = 10;
constexpr std::uint8_t kGreyRle = 11;
constexpr std::uint8_t kTopFirst = 0x20;
constexpr std::uint8_t kRightToLeft = 0x10;

} // namespace

DibHandle CHImgTga::Read(std::string_view path, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reason);
}

DibHandle CHImgTga::ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason) {
    reason = std::string(image::kReasonDamaged);
    if (size < kHeaderSize) {
        return {};
    }
    const std::uint8_t type = data[2];
    // Colour-mapped and grey files are recognised only to name them in the reason. Any other
    // unknown type shows a message box and keeps the damaged reason.
    if (type == kColourMapped || type == kColourMappedRle) {
        reason = std::string(image::kReasonUnsupportedKind) + "调色板TGA";
        return {};
    }
    if (type == kGrey || type == kGreyRle) {
        reason = std::string(image::kReasonUnsupportedKind) + "灰度TGA";
        return {};
    }
    if (type != kTrueColour && type != kTrueColourRle) {
        image::ImageMessageBox("不支持这种文件格式", "", ui::MB_OK | ui::MB_ICONERROR);
        return {};
    }
    const std::size_t idLength = data[0];
    const bool hasMap = data[1] != 0;
    const std::size_t mapLength = image::ReadLe16(data + 5);
    const std::size_t mapEntryBits = data[7];
    const int width = image::ReadLe16(data + 12);
    const int height = image::ReadLe16(data + 14);
    const int depth = data[16];
    const std::uint8_t descriptor = data[17];
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return {};
    }
    // 15-, 16-, 24- and 32-bit pixels all become 24-bit; only 8-bit pixels stay as they are.
    const int bits = depth > 8 ? 24 : 8;
    if (auto why = image::CheckImageSize(width, height, bits); !why.empty()) {
        reason = std::string(why);
        return {};
    }
    // The image id and any colour map come before the pixels; a true-colour file does not use the map.
    std::size_t at = kHeaderSize + idLength + (hasMap ? mapLength * ((mapEntryBits + 7) / 8) : 0);
    // Map entries are rounded up to whole bytes: an id of 10 bytes and 256 entries of 24 bits put
    // the pixels 778 bytes past the header. This test must come before size - at, which would
    // otherwise wrap around.
    if (at > size) {
        return {};
    }
    // The pixels must fit the bytes left: plainly stored, or as packets of at most 128 pixels.
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>((depth + 7) / 8);
    const std::uint64_t left = size - at;
    // A packet takes at least one byte plus one pixel. With 400 bytes left at 24 bits, 100 packets
    // allow 12800 pixels, and the extra 128 makes up for the division rounding down. The bitmap is
    // created only after this test.
    if ((type == kTrueColour && pixelCount * pixelBytes > left) ||
        (type == kTrueColourRle && pixelCount > left / (1 + pixelBytes) * 128 + 128)) {
        return {};
    }
    CHImg img;
    if (!img.Create(width, height, bits, nullptr)) {
        reason = img.GetLastError();
        return {};
    }
    DibHandle dib = img.Detach();
    if (bits == 8) {
        // An 8-bit file brings no colours of its own: the table stays black.
        std::memset(dib.Lock() + image::kInfoHeaderSize, 0, 256 * 4);
    }
    const std::size_t in = static_cast<std::size_t>((depth + 7) / 8);
    const std::size_t out = static_cast<std::size_t>(bits / 8);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // All pixels in file order, then placed; a run never reaches past the picture.
    std::vector<std::uint8_t> stream(pixels * out);
    // Two-byte pixels hold five bits per colour with blue lowest, and the top bit is ignored:
    // 0x7C00 becomes 0, 0, 248. Other depths already have blue first, and copying out bytes drops
    // the fourth byte of a 32-bit pixel.
    auto convert = [&](const std::uint8_t* src, std::uint8_t* dst) {
        if (depth == 15 || depth == 16) {
            const unsigned v = image::ReadLe16(src);
            dst[0] = static_cast<std::uint8_t>((v & 0x1F) * 8);
            dst[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) * 8);
            dst[2] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) * 8);
        } else {
            std::memcpy(dst, src, out);
        }
    };
    std::size_t done = 0;
    if (type == kTrueColour) {
        if (pixels * in > size - at) {
            return {};
        }
        for (; done < pixels; ++done, at += in) {
            convert(data + at, stream.data() + done * out);
        }
    } else {
        while (done < pixels) {
            if (at >= size) {
                return {};
            }
            const std::uint8_t packet = data[at++];
            // The low seven bits hold the count minus one, so 0x83 repeats one pixel four times
            // and 0x03 is followed by four separate pixels. Packets may cross line ends because
            // the buffer is filled as one stretch.
            const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, pixels - done);
            if ((packet & 0x80) != 0) {
                if (in > size - at) {
                    return {};
                }
                std::uint8_t pixel[4] = {};
                convert(data + at, pixel);
                at += in;
                for (std::size_t i = 0; i < count; ++i) {
                    std::memcpy(stream.data() + (done + i) * out, pixel, out);
                }
            } else {
                // The whole packet is checked at once, so the copy loop needs no test of its own.
                if (count * in > size - at) {
                    return {};
                }
                for (std::size_t i = 0; i < count; ++i, at += in) {
                    convert(data + at, stream.data() + (done + i) * out);
                }
            }
            done += count;
        }
    }
    std::uint8_t* rows = FindDIBBits(dib.Lock());
    const auto stride = static_cast<std::size_t>(image::DibStride(width, bits));
    // Both the bitmap and an unflagged file start with the bottom row, so rows keep their order
    // unless the top-first flag is set.
    const bool topFirst = (descriptor & kTopFirst) != 0;
    const bool mirrored = (descriptor & kRightToLeft) != 0;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* src = stream.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width) * out;
        std::uint8_t* dst = rows + static_cast<std::size_t>(topFirst ? height - 1 - r : r) * stride;
        if (!mirrored) {
            std::memcpy(dst, src, static_cast<std::size_t>(width) * out);
            continue;
        }
        // In a right-to-left file the first pixel of a row belongs in the last column.
        for (int x = 0; x < width; ++x) {
            std::memcpy(dst + static_cast<std::size_t>(width - 1 - x) * out, src + static_cast<std::size_t>(x) * out,
                        out);
        }
    }
    reason.clear();
    return dib;
}

bool CHImgTga::Encode(const DibHandle& dib, std::string& out) {
    if (DIBColorKind(dib) != image::kKind24) {
        return false;
    }
    auto l = image::ParseDib(dib.Lock(), dib.Size());
    if (!l || l->compression != image::BI_RGB || l->height < 0) {
        return false;
    }
    // The zeroed fields state that there is no id and no colour map, so the pixels follow the
    // header directly.
    std::uint8_t header[kHeaderSize] = {};
    header[2] = kTrueColour;
    image::WriteLe16(header + 12, static_cast<std::uint16_t>(l->width));
    image::WriteLe16(header + 14, static_cast<std::uint16_t>(l->height));
    header[16] = 24;
    // This flag must match the loop below, which sends the bitmap's last stored row, the top of
    // the picture, first.
    header[17] = kTopFirst;
    out.assign(reinterpret_cast<const char*>(header), kHeaderSize);
    // Only pixel bytes are written, without the bitmap's row padding: 15 bytes for a width of 5.
    // The colour order is the same in both formats, so rows are copied unchanged.
    const std::size_t rowBytes = static_cast<std::size_t>(l->width) * 3;
    out.reserve(kHeaderSize + rowBytes * static_cast<std::size_t>(l->height));
    const std::uint8_t* rows = dib.Lock() + l->bitsOffset;
    for (int y = 0; y < l->height; ++y) {
        out.append(reinterpret_cast<const char*>(rows + static_cast<std::size_t>(l->height - 1 - y) *
                                                            static_cast<std::size_t>(l->stride)),
                   rowBytes);
    }
    return true;
}

bool CHImgTga::Write(const DibHandle& dib, std::string_view path, std::string& reason) {
    std::string bytes;
    // An image that is not 24-bit, uncompressed and bottom-up gives false with an empty reason,
    // and no file is written.
    if (!Encode(dib, bytes)) {
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
