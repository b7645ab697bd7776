/*
 * Turns one image of an icon file into a bitmap, and a bitmap with a colour table into a file
 * holding one icon. Reading goes from the file's bytes through the directory entry to the bitmap
 * header stored at the entry's offset, and each size is checked against the bytes at hand before
 * anything is copied. Writing builds the whole file in a string before it goes to disk. An icon's
 * bitmap header counts the colour rows and the mask rows together, so its height is halved on
 * reading and doubled on writing.
 */
#include "common/image/codecs/CHImgIco.h"

#include "common/image/ImageFileIo.h"

#include <cstring>

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
// The largest side that fits the one-byte width and height of a directory entry. Reading allows
// one more, 256, because it takes the size from the bitmap header instead.
constexpr int kMaxIconSide = 255;
// An entry may hold a whole PNG file instead of a bitmap.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

DibHandle CHImgIco::Read(std::string_view path, int& iconCount, int iconIndex, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), iconCount, iconIndex, reason);
}

// The reason starts as "damaged" and is cleared only on success, so a plain early return already
// reports a broken file; the two unsupported kinds overwrite it.
DibHandle CHImgIco::ReadBytes(const std::uint8_t* data, std::size_t size, int& iconCount, int iconIndex,
                              std::string& reason) {
    reason = std::string(image::kReasonDamaged);
    if (size < kDirectoryHeader || image::ReadLe16(data) != 0 || image::ReadLe16(data + 2) != 1) {
        return {};
    }
    const int count = image::ReadLe16(data + 4);
    // The size is known to be at least 6 here, so the subtraction cannot wrap.
    if (kDirectoryEntry * static_cast<std::size_t>(count) > size - kDirectoryHeader) {
        return {};
    }
    // Set before the index is checked, so a caller with an index out of range still learns how
    // many icons there are.
    iconCount = count;
    if (iconIndex < 0 || iconIndex >= count) {
        return {};
    }
    const std::uint8_t* entry = data + kDirectoryHeader + kDirectoryEntry * static_cast<std::size_t>(iconIndex);
    const std::uint32_t length = image::ReadLe32(entry + 8);
    const std::uint32_t offset = image::ReadLe32(entry + 12);
    // The offset is tested first, which keeps size - offset from wrapping. The minimum length
    // covers the signature comparison and the header read below.
    if (offset > size || length > size - offset || length < image::kInfoHeaderSize) {
        return {};
    }
    const std::uint8_t* icon = data + offset;
    if (std::memcmp(icon, kPngSignature, sizeof kPngSignature) == 0) {
        reason = std::string(image::kReasonUnsupportedKind) + "PNG图标";
        return {};
    }
    const BITMAPINFOHEADER h = image::ReadInfoHeader(icon);
    if (h.biSize == image::kInfoHeaderSize && h.biCompression == image::BI_RGB &&
        (h.biBitCount == 16 || h.biBitCount == 24 || h.biBitCount == 32)) {
        reason = std::string(image::kReasonUnsupportedKind) + std::to_string(h.biBitCount) + "位真彩色图标";
        return {};
    }
    // A positive height means rows stored from the bottom up; it must be even because it covers
    // the picture and its mask, 64 for a 32-pixel icon.
    if (h.biSize != image::kInfoHeaderSize || h.biCompression != image::BI_RGB ||
        (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8) || h.biHeight <= 0 || h.biHeight % 2 != 0) {
        return {};
    }
    const int width = h.biWidth;
    const int height = h.biHeight / 2;
    if (width <= 0 || width > kMaxIconSide + 1 || height > kMaxIconSide + 1) {
        return {};
    }
    const int bits = h.biBitCount;
    // Zero colours used means a full table, 16 entries at 4 bits. A larger count than the depth
    // can index is refused before it sizes the copy.
    const std::uint32_t colours = h.biClrUsed != 0 ? h.biClrUsed : (1u << bits);
    if (colours > (1u << bits)) {
        return {};
    }
    const std::size_t stride = static_cast<std::size_t>(image::DibStride(width, bits));
    const std::size_t rows = stride * static_cast<std::size_t>(height);
    // For 32 by 32 at 4 bits: 40 header + 64 table + 512 rows + 128 mask = 744 bytes. The mask
    // must be present although it is not copied.
    const std::size_t needed = image::kInfoHeaderSize + colours * 4 + rows + MaskBytes(width, height);
    if (needed > length) {
        return {};
    }
    CHImg img;
    if (!img.Create(width, height, bits, nullptr)) {
        return {};
    }
    DibHandle dib = img.Detach();
    std::uint8_t* p = dib.Lock();
    std::memcpy(p + image::kInfoHeaderSize, icon + image::kInfoHeaderSize, colours * 4);
    // The source rows follow the table the icon really has, which may be short; the destination
    // rows are located through the new bitmap's own header.
    std::memcpy(FindDIBBits(p), icon + image::kInfoHeaderSize + colours * 4, rows);
    reason.clear();
    return dib;
}

bool CHImgIco::Encode(const DibHandle& dib, std::string& out) {
    auto l = dib.IsNull() ? std::nullopt : image::ParseDib(dib.Lock(), dib.Size());
    if (!l || l->compression != image::BI_RGB || l->height < 0 || l->bits > 8 || l->colours == 0 ||
        l->width > kMaxIconSide || l->height > kMaxIconSide || l->headerSize != image::kInfoHeaderSize) {
        return false;
    }
    const std::uint8_t* p = dib.Lock();
    const int w = l->width;
    const int h = l->height;
    // A table of every index the depth can hold, so that readers find the rows where the header says.
    const std::uint32_t colours = 1u << l->bits;
    const std::size_t rows = static_cast<std::size_t>(l->stride) * static_cast<std::size_t>(h);
    const std::size_t mask = MaskBytes(w, h);
    const std::size_t imageBytes = image::kInfoHeaderSize + colours * 4 + rows + mask;
    out.clear();
    image::AppendLe16(out, 0);
    image::AppendLe16(out, 1);
    image::AppendLe16(out, 1);
    out.push_back(static_cast<char>(w));
    out.push_back(static_cast<char>(h));
    // A 256-colour table gives 0 in this byte, 16 colours give 16.
    out.push_back(static_cast<char>(colours & 0xFF));
    out.push_back('\0');
    image::AppendLe16(out, 0);
    image::AppendLe16(out, static_cast<std::uint16_t>(l->bits));
    image::AppendLe32(out, static_cast<std::uint32_t>(imageBytes));
    image::AppendLe32(out, kDirectoryHeader + kDirectoryEntry);
    BITMAPINFOHEADER hdr;
    hdr.biWidth = w;
    hdr.biHeight = h * 2;
    hdr.biBitCount = static_cast<std::uint16_t>(l->bits);
    // Counts the colour rows alone; the entry's length above also includes header, table and mask.
    hdr.biSizeImage = static_cast<std::uint32_t>(rows);
    std::uint8_t header[image::kInfoHeaderSize];
    image::WriteInfoHeader(header, hdr);
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    // Entries the bitmap lacks are filled with black: a 4-bit image with 10 colours gets 6 of
    // them.
    for (std::uint32_t i = 0; i < colours; ++i) {
        if (i < l->colours) {
            out.append(reinterpret_cast<const char*>(p + l->paletteOffset + i * 4), 4);
        } else {
            out.append(4, '\0');
        }
    }
    out.append(reinterpret_cast<const char*>(p + l->bitsOffset), rows);
    out.append(mask, '\0');
    return true;
}

bool CHImgIco::Write(const DibHandle& dib, std::string_view path, std::string& reason) {
    std::string bytes;
    if (!Encode(dib, bytes)) {
        // An empty reason tells the caller that the image does not suit an icon, as opposed to a
        // failed write.
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
