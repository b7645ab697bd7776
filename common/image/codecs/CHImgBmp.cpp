/*
 * Converts between Windows bitmap files and packed DIB blocks in memory. Reading takes input with
 * or without the 14-byte file header, checks offsets and sizes against the bytes present, and only
 * then allocates a block of 40-byte header, optional masks, four-byte colours and pixels. Pixel
 * data is copied as stored, so run lengths, bit fields and a negative height remain for the caller
 * to deal with. Writing puts a new file header before a block that already has a 40-byte header.
 */
#include "common/image/codecs/CHImgBmp.h"

#include "common/image/BmpFileHeader.h"
#include "common/image/ImageFileIo.h"

#include <cstring>

namespace {

// The information headers after the first 40 bytes carry the bit-field masks at offset 40.
constexpr std::uint32_t kV2HeaderSize = 52;

} // namespace

DibHandle CHImgBmp::Read(std::string_view path, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reason);
}

DibHandle CHImgBmp::ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason) {
    // Set first so that the early returns below report a damaged file; other causes overwrite it,
    // and success clears it at the end.
    reason = std::string(image::kReasonDamaged);
    std::size_t start = 0;
    std::size_t pixelOffset = 0;
    if (size >= image::kBmpFileHeaderSize && data[0] == 'B' && data[1] == 'M') {
        start = image::kBmpFileHeaderSize;
        pixelOffset = image::ReadLe32(data + 10);
    }
    // start is 14 only when size is at least 14, so the subtraction cannot wrap.
    if (size - start < 4) {
        return {};
    }
    const std::uint8_t* dib = data + start;
    const std::size_t available = size - start;
    const std::uint32_t headerSize = image::ReadLe32(dib);
    BITMAPINFOHEADER h;
    std::size_t entry = 4;
    if (headerSize == image::kCoreHeaderSize) {
        if (available < image::kCoreHeaderSize) {
            return {};
        }
        h.biWidth = image::ReadLe16(dib + 4);
        h.biHeight = image::ReadLe16(dib + 6);
        h.biPlanes = image::ReadLe16(dib + 8);
        h.biBitCount = image::ReadLe16(dib + 10);
        // The core header has no colour count, so the table is full for its depth: 4 bits give 16
        // entries, of three bytes each.
        h.biClrUsed = h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
        h.biClrImportant = h.biClrUsed;
        entry = 3;
    } else if (headerSize == image::kInfoHeaderSize || headerSize == kV2HeaderSize || headerSize == 56 ||
               headerSize == 64 || headerSize == 108 || headerSize == 124) {
        if (available < headerSize) {
            return {};
        }
        h = image::ReadInfoHeader(dib);
        // Only the first 40 bytes of a larger header are kept, so the size field must match what
        // is written.
        h.biSize = image::kInfoHeaderSize;
    } else {
        return {};
    }
    const bool bitFields = h.biCompression == image::BI_BITFIELDS;
    // Check the size before anything is allocated.
    auto why = image::CheckImageSize(h.biWidth, h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight,
                                     h.biBitCount);
    if (!why.empty()) {
        reason = std::string(why);
        return {};
    }
    if (h.biClrUsed == 0 && h.biBitCount <= 8) {
        h.biClrUsed = 1u << h.biBitCount;
    }
    if (h.biClrUsed > 256) {
        return {};
    }
    // Widened to 64 bits before negation, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const std::int64_t stride = image::DibStride(h.biWidth, h.biBitCount);
    const bool runLengths = h.biCompression == image::BI_RLE8 || h.biCompression == image::BI_RLE4;
    std::size_t imageBytes = runLengths ? h.biSizeImage : static_cast<std::size_t>(stride * height);
    // Where the colour table and the pixels lie in the file.
    std::size_t tableAt = headerSize;
    const std::size_t masksAt = image::kInfoHeaderSize;
    if (bitFields && headerSize == image::kInfoHeaderSize) {
        // After a 40-byte header the masks stand apart and push the table to offset 52; larger
        // headers hold them inside, also at offset 40.
        tableAt += 12;
    }
    if (bitFields && available < masksAt + 12) {
        return {};
    }
    const std::size_t tableBytes = h.biClrUsed * entry;
    if (tableAt > available || tableBytes > available - tableAt) {
        return {};
    }
    std::size_t bitsAt = tableAt + tableBytes;
    if (pixelOffset != 0) {
        if (pixelOffset < start || pixelOffset - start > available) {
            return {};
        }
        // The stored offset counts from the start of the file, bitsAt from the information header:
        // with a file header and 256 colours, 1078 - 14 = 1064 = 40 + 1024.
        bitsAt = pixelOffset - start;
    }
    if (runLengths && imageBytes == 0) {
        // Run-length data may come with a size of 0; then everything to the end of the input is
        // taken.
        imageBytes = available > bitsAt ? available - bitsAt : 0;
    }
    if (bitsAt > available || imageBytes > available - bitsAt || (runLengths && imageBytes == 0)) {
        return {};
    }
    h.biSizeImage = runLengths ? static_cast<std::uint32_t>(imageBytes) : static_cast<std::uint32_t>(stride * height);
    const std::size_t masks = bitFields ? 12 : 0;
    // Every byte of the picture is written below: filling it first would touch the pixels' memory twice.
    DibHandle out = DibHandle::AllocateForOverwrite(image::kInfoHeaderSize + masks + h.biClrUsed * 4 + imageBytes);
    if (out.IsNull()) {
        reason = std::string(image::kReasonTooLarge);
        return out;
    }
    std::uint8_t* p = out.Lock();
    image::WriteInfoHeader(p, h);
    std::size_t at = image::kInfoHeaderSize;
    if (bitFields) {
        std::memcpy(p + at, dib + masksAt, 12);
        at += 12;
    }
    for (std::uint32_t i = 0; i < h.biClrUsed; ++i) {
        // Three-byte core entries and four-byte ones both become blue, green, red and a zero.
        std::memcpy(p + at + i * 4, dib + tableAt + i * entry, 3);
        p[at + i * 4 + 3] = 0;
    }
    at += h.biClrUsed * 4;
    std::memcpy(p + at, dib + bitsAt, imageBytes);
    reason.clear();
    return out;
}

bool CHImgBmp::Encode(const DibHandle& dib, std::string& out) {
    if (dib.IsNull()) {
        return false;
    }
    auto l = image::ParseDib(dib.Lock(), dib.Size());
    if (!l || l->headerSize != image::kInfoHeaderSize) {
        return false;
    }
    const bool runLengths = l->compression == image::BI_RLE8 || l->compression == image::BI_RLE4;
    const std::size_t pixels =
        runLengths ? l->imageBytes : static_cast<std::size_t>(l->stride * (l->height < 0 ? -l->height : l->height));
    const std::size_t dibPart = l->bitsOffset + pixels;
    out.clear();
    out.reserve(image::kBmpFileHeaderSize + dibPart);
    image::AppendBmpFileHeader(out, static_cast<std::uint32_t>(image::kBmpFileHeaderSize + dibPart),
                               static_cast<std::uint32_t>(image::kBmpFileHeaderSize + l->bitsOffset));
    const std::size_t headerAt = out.size();
    out.append(reinterpret_cast<const char*>(dib.Lock()), dibPart);
    // The image size at offset 20 of the header is rewritten in the output copy only, so it agrees
    // with the bytes written even if the block held 0.
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(out.data() + headerAt + 20), static_cast<std::uint32_t>(pixels));
    return true;
}

bool CHImgBmp::Write(const DibHandle& dib, std::string_view path, std::string& reason) {
    std::string bytes;
    if (!Encode(dib, bytes)) {
        // Encode gives no cause, so the reason is emptied rather than left with an earlier text.
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
