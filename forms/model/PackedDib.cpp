/*
 * Turns images into packed bitmap bytes and back. FromImage writes a 40-byte header and 24-bit
 * rows; ToImage goes the other way by putting a file header before the stored bytes and letting
 * Qt's BMP reader decode them. HeaderFits must pass before that decoding, and it relies on the
 * same little-endian readers and offset calculation as the rest. Rotation and zoom decode,
 * transform and pack again, so their results are 24-bit whatever the source was.
 */
#include "forms/model/PackedDib.h"

#include "forms/util/Numbers.h"

#include <QBuffer>
#include <QTransform>

#include <cstdlib>

namespace forms {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Compression codes of the bitmap header.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Reading past the end gives 0, so a cut-off header shows up as zero fields that HeaderFits
// refuses. Each byte goes through uint8_t first, because a negative char would otherwise spread
// its sign over the higher bits.
std::uint32_t U32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) {
        return 0;
    }
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}

std::uint16_t U16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

void Put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Offset of the bits behind the header and the palette, as a file header must name it.
std::uint32_t BitsOffset(const std::string& dib) {
    std::uint32_t headerSize = U32(dib, 0);
    if (headerSize == kCoreHeaderSize) {
        // The 12-byte header has three-byte palette entries: 8 bits give 12 + 256 * 3 = 780.
        std::uint16_t bits = U16(dib, 10);
        return headerSize + (bits <= 8 ? (1u << bits) * 3 : 0);
    }
    std::uint16_t bits = U16(dib, 14);
    std::uint32_t compression = U32(dib, 16);
    std::uint32_t used = U32(dib, 32);
    // A colour count of 0 means the full palette for the depth: 8 bits with a 40-byte header give
    // 40 + 256 * 4 = 1064.
    std::uint32_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
    if (colours > 256) {
        colours = 256;
    }
    // Colour masks follow only the 40-byte header; longer headers carry them inside their own
    // size. Compression 3 adds three masks, 6 adds four.
    std::uint32_t masks =
        (headerSize == 40 && (compression == 3 || compression == 6)) ? (compression == 3 ? 12 : 16) : 0;
    return headerSize + masks + colours * 4;
}

} // namespace

std::optional<PackedDib> PackedDib::FromImage(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::int32_t width = rgb.width();
    std::int32_t height = rgb.height();
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    std::string dib;
    dib.reserve(40 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    Put32(dib, 40);
    Put32(dib, static_cast<std::uint32_t>(width));
    Put32(dib, static_cast<std::uint32_t>(height));
    dib.push_back(1); // planes
    dib.push_back(0);
    dib.push_back(24); // bits per pixel
    dib.push_back(0);
    Put32(dib, 0); // no compression
    Put32(dib, stride * static_cast<std::uint32_t>(height));
    Put32(dib, 3780); // 96 dots per inch
    Put32(dib, 3780);
    // With no colours named at 24 bits, BitsOffset counts no palette and finds the pixels at 40.
    Put32(dib, 0);
    Put32(dib, 0);
    // One row buffer serves every line; its padding bytes are never written after this and stay
    // zero.
    std::string row(stride, '\0');
    // A positive height means the bottom row is stored first.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const uchar* line = rgb.constScanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
            // Qt's RGB888 has red first, the bitmap blue first, so the outer two bytes change
            // places.
            row[static_cast<std::size_t>(x) * 3] = static_cast<char>(line[x * 3 + 2]);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(line[x * 3]);
        }
        dib += row;
    }
    return PackedDib(std::move(dib));
}

bool PackedDib::HeaderFits() const {
    const std::uint32_t headerSize = U32(m_bytes, 0);
    if (m_bytes.size() < kCoreHeaderSize || (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)) {
        return false;
    }
    const bool core = headerSize == kCoreHeaderSize;
    const std::int64_t width = Width();
    const std::int64_t height = Height();
    const std::uint16_t bits = core ? U16(m_bytes, 10) : U16(m_bytes, 14);
    const std::uint32_t compression = core ? 0 : U32(m_bytes, 16);
    // The sides are checked before the product: 8192 by 2048 is exactly the pixel cap and passes,
    // 8192 by 2049 does not.
    if (width <= 0 || height <= 0 || width > kMaxPhotoSide || height > kMaxPhotoSide ||
        width * height > kMaxPhotoPixels) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        const std::int64_t stride = (width * bits + 31) / 32 * 4;
        return static_cast<std::int64_t>(BitsOffset(m_bytes)) + stride * height <=
               static_cast<std::int64_t>(m_bytes.size());
    }
    // Run-length bits may be far fewer than the pixels; the cap alone bounds them.
    return compression == kRle8 || compression == kRle4;
}

QImage PackedDib::ToImage() const {
    if (!HeaderFits()) {
        return {};
    }
    std::uint32_t offset = BitsOffset(m_bytes);
    // HeaderFits does not compare the offset with the size for run-length bits, so it is checked
    // here.
    if (offset > m_bytes.size()) {
        return {};
    }
    std::string file;
    file.reserve(kFileHeaderSize + m_bytes.size());
    file += "BM";
    Put32(file, static_cast<std::uint32_t>(kFileHeaderSize + m_bytes.size()));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(kFileHeaderSize) + offset);
    file += m_bytes;
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP");
    return image;
}

const QImage& PackedDib::Decoded() const {
    if (!m_decodeTried) {
        m_decoded = ToImage();
        // Set even when decoding failed, so a null picture is not tried again at every drawing.
        m_decodeTried = true;
    }
    return m_decoded;
}

std::int32_t PackedDib::Width() const {
    if (U32(m_bytes, 0) == kCoreHeaderSize) {
        return U16(m_bytes, 4);
    }
    return std::abs(static_cast<std::int32_t>(U32(m_bytes, 4)));
}

std::int32_t PackedDib::Height() const {
    if (U32(m_bytes, 0) == kCoreHeaderSize) {
        return U16(m_bytes, 6);
    }
    // A negative height marks rows stored top-down. INT32_MIN has no positive counterpart, so it
    // becomes 0, which HeaderFits refuses.
    auto height = static_cast<std::int32_t>(U32(m_bytes, 8));
    return height == INT32_MIN ? 0 : std::abs(height);
}

std::optional<PackedDib> PackedDib::Rotated180() const {
    QImage image = ToImage();
    if (image.isNull()) {
        return std::nullopt;
    }
    return FromImage(image.transformed(QTransform().rotate(180)));
}

std::optional<PackedDib> PackedDib::Zoomed(double factor) const {
    QImage image = ToImage();
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (image.isNull() || !(factor > 0)) {
        return std::nullopt;
    }
    int width = std::max(1, TruncToInt(image.width() * factor));
    int height = std::max(1, TruncToInt(image.height() * factor));
    return FromImage(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace forms
