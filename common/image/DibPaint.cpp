/*
 * Carries pixels between packed bitmaps and Qt images, and draws packed bitmaps on a device
 * context. PaintDIB cuts the source rectangle to the picture, has DibToQImage decode just that
 * part, and passes the result on for stretching. In the other direction QImageToDib and
 * BitmapToDIB build a new block from an image. Qt images have their first row at the top while the
 * blocks written here are bottom-up, so each conversion flips the row index.
 */
#include "common/image/DibPaint.h"

#include "common/image/CHImg.h"
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <cstring>

namespace {

// 96 dots per inch, as the display's bitmaps carry.
constexpr std::int32_t kDisplayPelsPerMeter = 3779;

} // namespace

namespace image {

QImage DibToQImage(const DibHandle& dib, const gdi::Rect* part) {
    if (dib.IsNull()) {
        return {};
    }
    auto layout = ParseDib(dib.Lock(), dib.Size());
    if (!layout) {
        return {};
    }
    if (layout->compression != BI_RGB || layout->headerSize != kInfoHeaderSize) {
        // Bit fields, run lengths or a core header: shown through a plain copy.
        auto plain = CHImg::CHImgFromDIB(dib);
        // The copy must be BI_RGB with a 40-byte header before the call is repeated; the nested
        // call then cannot enter this branch again, so the recursion is one level deep.
        return plain->IsPlain() && plain->Header().biCompression == BI_RGB &&
                       image::ReadLe32(plain->GetDib().Lock()) == kInfoHeaderSize
                   ? DibToQImage(plain->GetDib(), part)
                   : QImage();
    }
    const int w = layout->width;
    const int h = layout->height < 0 ? -layout->height : layout->height;
    gdi::Rect r(0, 0, w, h);
    if (part) {
        // Cutting the part to the picture keeps the row and column indexes of the loops below
        // inside the stored rows.
        r = part->Intersected(r);
        if (r.IsRectEmpty()) {
            return {};
        }
    }
    QImage out(r.Width(), r.Height(), QImage::Format_RGB32);
    if (out.isNull()) {
        return {};
    }
    const std::uint8_t* base = dib.Lock();
    const std::uint8_t* bits = base + layout->bitsOffset;
    const std::uint8_t* table = base + layout->paletteOffset;
    const std::size_t entry = layout->headerSize == kCoreHeaderSize ? 3 : 4;
    // Starts as 256 zeros because a table may be shorter than the indexes the pixels can hold:
    // with 16 entries, index 200 comes out black instead of reading past the table.
    QRgb palette[256] = {};
    for (std::uint32_t i = 0; i < layout->colours && i < 256; ++i) {
        const std::uint8_t* e = table + i * entry;
        palette[i] = qRgb(e[2], e[1], e[0]);
    }
    const int bpp = layout->bits;
    for (int y = r.top; y < r.bottom; ++y) {
        // Picture row y lies in stored row h - 1 - y of a bottom-up bitmap.
        const int stored = layout->height < 0 ? y : h - 1 - y;
        const std::uint8_t* row = bits + static_cast<std::size_t>(stored) * static_cast<std::size_t>(layout->stride);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y - r.top));
        for (int x = r.left; x < r.right; ++x) {
            QRgb c = 0;
            switch (bpp) {
            case 32:
            case 24: {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bpp / 8);
                c = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                // Each 5-bit level is shifted up without filling the low bits, so 0x7FFF becomes
                // 248, 248, 248 rather than 255; the top bit is ignored.
                const unsigned v = ReadLe16(row + static_cast<std::size_t>(x) * 2);
                c = qRgb(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3);
                break;
            }
            case 8:
                c = palette[row[x]];
                break;
            case 4:
                // The left pixel of a pair is the high half: byte 0x3A gives index 3 at x = 0 and
                // 10 at x = 1.
                c = palette[(x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F];
                break;
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                c = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            default:
                break;
            }
            line[x - r.left] = c | 0xFF000000u;
        }
    }
    return out;
}

DibHandle QImageToDib(const QImage& source) {
    if (source.isNull()) {
        return {};
    }
    const bool grey = source.format() == QImage::Format_Grayscale8;
    // Samples that are already 8-bit grey are kept; other formats become 32-bit so that the loop
    // below can read each row as QRgb values.
    const QImage img = grey ? source : source.convertToFormat(QImage::Format_RGB32);
    CHImg out;
    if (!out.Create(img.width(), img.height(), grey ? 8 : 24, nullptr)) {
        return {};
    }
    DibHandle dib = out.Detach();
    std::uint8_t* p = dib.Lock();
    const std::size_t colours = grey ? 256 : 0;
    // With entry i set to grey i, the image's samples serve unchanged as colour indexes.
    for (std::size_t i = 0; i < colours; ++i) {
        std::uint8_t* e = p + kInfoHeaderSize + i * 4;
        e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
    }
    // Rows start at 40 + 256 × 4 = 1,064 for grey and at 40 for 24-bit colour, which has no table.
    std::uint8_t* bits = p + kInfoHeaderSize + colours * 4;
    const std::int64_t stride = DibStride(img.width(), grey ? 8 : 24);
    for (int y = 0; y < img.height(); ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(img.height() - 1 - y) * static_cast<std::size_t>(stride);
        if (grey) {
            // Copies the width only, since the padding at the end of a row belongs to each format
            // separately.
            std::memcpy(row, img.constScanLine(y), static_cast<std::size_t>(img.width()));
            continue;
        }
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            row[x * 3] = static_cast<std::uint8_t>(qBlue(line[x]));
            row[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            row[x * 3 + 2] = static_cast<std::uint8_t>(qRed(line[x]));
        }
    }
    return dib;
}

} // namespace image

int PaintDIB(gdi::Dc& dc, const gdi::Rect& dest, const DibHandle& dib, const gdi::Rect& source) {
    if (dib.IsNull() || dest.IsRectEmpty() || source.IsRectEmpty()) {
        return 0;
    }
    auto layout = image::ParseDib(dib.Lock(), dib.Size());
    if (!layout) {
        return 0;
    }
    const int h = layout->height < 0 ? -layout->height : layout->height;
    const gdi::Rect clipped = source.Intersected(gdi::Rect(0, 0, layout->width, h));
    if (clipped.IsRectEmpty()) {
        return 0;
    }
    // The part of the destination that the part of the source inside the picture covers.
    const double sx = static_cast<double>(dest.Width()) / source.Width();
    const double sy = static_cast<double>(dest.Height()) / source.Height();
    // With a source 200 wide over a picture 100 wide and a destination 400 wide at left 10, the
    // scale is 2 and the target runs from 10 to 210. The far edges are rounded and the near ones
    // truncated, so a tiny part can end up empty, which is tested below.
    const gdi::Rect target(dest.left + static_cast<int>((clipped.left - source.left) * sx),
                           dest.top + static_cast<int>((clipped.top - source.top) * sy),
                           dest.left + static_cast<int>((clipped.right - source.left) * sx + 0.5),
                           dest.top + static_cast<int>((clipped.bottom - source.top) * sy + 0.5));
    QImage picture = image::DibToQImage(dib, &clipped);
    if (picture.isNull() || target.IsRectEmpty()) {
        return 0;
    }
    const int oldMode = dc.SetStretchBltMode(gdi::HALFTONE);
    // One shrinking side is enough: both sides are then brought to the target size here. A picture
    // that only grows is left to StretchBitmap.
    if (target.Width() < picture.width() || target.Height() < picture.height()) {
        // Shrinking averages the pixels it drops, as the halftone mode does.
        picture = picture.scaled(target.Width(), target.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    dc.StretchBitmap(target, gdi::Bitmap(picture));
    dc.SetStretchBltMode(oldMode);
    // Counts picture rows, not destination rows: 100 rows squeezed into 50 return 100.
    return clipped.Height();
}

DibHandle BitmapToDIB(const gdi::Bitmap& bitmap, std::uint32_t compression, const void* palette) {
    (void)palette; // the display has no palette: pixels are true colour
    // Anything but BI_RGB is refused, because the rows written below are plain.
    if (bitmap.IsNull() || compression == image::BI_BITFIELDS || compression != image::BI_RGB) {
        return {};
    }
    const QImage img = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    // Also bounds the arithmetic that follows: the rows take at most 256 MiB, which fits the
    // 32-bit biSizeImage.
    if (!image::CheckImageSize(w, h, 32).empty()) {
        return {};
    }
    // Four bytes a pixel is already a multiple of 4, so no row padding is needed.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    DibHandle dib = DibHandle::Allocate(image::kInfoHeaderSize + stride * static_cast<std::size_t>(h));
    if (dib.IsNull()) {
        return dib;
    }
    BITMAPINFOHEADER hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = 32;
    hdr.biCompression = compression;
    hdr.biSizeImage = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h));
    hdr.biXPelsPerMeter = kDisplayPelsPerMeter;
    hdr.biYPelsPerMeter = kDisplayPelsPerMeter;
    image::WriteInfoHeader(dib.Lock(), hdr);
    std::uint8_t* bits = dib.Lock() + image::kInfoHeaderSize;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint8_t* row = bits + static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            row[x * 4] = static_cast<std::uint8_t>(qBlue(line[x]));
            row[x * 4 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            row[x * 4 + 2] = static_cast<std::uint8_t>(qRed(line[x]));
            row[x * 4 + 3] = 0;
        }
    }
    return dib;
}
