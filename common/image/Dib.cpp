/*
 * Turns bitmap headers into fields and back, decides which packed bitmaps are accepted, and owns
 * their bytes. ParseDib is the gate: it takes a block with its size, checks header, depth,
 * dimensions and colour table in turn, and returns offsets that fit the block. The functions near
 * the end that take a bare pointer have no size to check against, so they rely on a block ParseDib
 * has already accepted. DIBColorKind runs ParseDib itself and answers from the layout.
 */
#include "common/image/Dib.h"

#include <cstring>
#include <new>

namespace image {

void AppendLe16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void AppendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Needs 40 readable bytes at p. Going field by field keeps the result independent of the host's
// byte order; the signed casts turn a stored height of 0xFFFFFFFF into -1, one top-down row.
BITMAPINFOHEADER ReadInfoHeader(const std::uint8_t* p) {
    BITMAPINFOHEADER h;
    h.biSize = ReadLe32(p);
    h.biWidth = static_cast<std::int32_t>(ReadLe32(p + 4));
    h.biHeight = static_cast<std::int32_t>(ReadLe32(p + 8));
    h.biPlanes = ReadLe16(p + 12);
    h.biBitCount = ReadLe16(p + 14);
    h.biCompression = ReadLe32(p + 16);
    h.biSizeImage = ReadLe32(p + 20);
    h.biXPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 24));
    h.biYPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 28));
    h.biClrUsed = ReadLe32(p + 32);
    h.biClrImportant = ReadLe32(p + 36);
    return h;
}

void WriteInfoHeader(std::uint8_t* p, const BITMAPINFOHEADER& h) {
    WriteLe32(p, h.biSize);
    WriteLe32(p + 4, static_cast<std::uint32_t>(h.biWidth));
    WriteLe32(p + 8, static_cast<std::uint32_t>(h.biHeight));
    WriteLe16(p + 12, h.biPlanes);
    WriteLe16(p + 14, h.biBitCount);
    WriteLe32(p + 16, h.biCompression);
    WriteLe32(p + 20, h.biSizeImage);
    WriteLe32(p + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    WriteLe32(p + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    WriteLe32(p + 32, h.biClrUsed);
    WriteLe32(p + 36, h.biClrImportant);
}

std::string_view CheckImageSize(std::int64_t width, std::int64_t height, int bits) {
    if (width <= 0 || height <= 0 || bits <= 0) {
        return kReasonDamaged;
    }
    // The sides are tested first, which keeps the products small enough for 64 bits at the depths
    // ParseDib allows. The pixel limit catches what the byte limit lets through: 20,000 by 10,000
    // at 1 bit takes only 2,500 × 10,000 = 25,000,000 bytes, but its 200,000,000 pixels exceed
    // 67,108,864.
    if (width > kMaxImageSide || height > kMaxImageSide || DibStride(width, bits) * height > kMaxRowBytes ||
        width * height > kMaxImagePixels) {
        return kReasonTooLarge;
    }
    return {};
}

namespace {

bool IsKnownDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::uint32_t DefaultColours(int bits) {
    return bits <= 8 ? (1u << bits) : 0;
}

} // namespace

std::optional<DibLayout> ParseDib(const std::uint8_t* data, std::size_t size, std::string* reason) {
    auto refuse = [reason](std::string_view why) -> std::optional<DibLayout> {
        if (reason) {
            *reason = std::string(why);
        }
        return std::nullopt;
    };
    if (data == nullptr || size < 4) {
        return refuse(kReasonDamaged);
    }
    DibLayout l;
    l.headerSize = ReadLe32(data);
    std::uint32_t used = 0;
    std::uint32_t sizeImage = 0;
    if (l.headerSize == kCoreHeaderSize) {
        if (size < kCoreHeaderSize) {
            return refuse(kReasonDamaged);
        }
        // Core dimensions are unsigned 16-bit values, so the rows are bottom-up; compression keeps
        // its BI_RGB default and used stays 0, which selects the full colour table below.
        l.width = ReadLe16(data + 4);
        l.height = ReadLe16(data + 6);
        l.bits = ReadLe16(data + 10);
    } else if (l.headerSize >= kInfoHeaderSize && l.headerSize <= 256) {
        if (size < l.headerSize) {
            return refuse(kReasonDamaged);
        }
        BITMAPINFOHEADER h = ReadInfoHeader(data);
        l.width = h.biWidth;
        l.height = h.biHeight;
        l.bits = h.biBitCount;
        l.compression = h.biCompression;
        used = h.biClrUsed;
        sizeImage = h.biSizeImage;
    } else {
        return refuse(kReasonDamaged);
    }
    // INT32_MIN has no positive 32-bit counterpart, and DibToQImage and PaintDIB negate a top-down
    // height as a 32-bit int, so it must not get past here.
    if (!IsKnownDepth(l.bits) || l.height == INT32_MIN) {
        return refuse(kReasonDamaged);
    }
    const std::int64_t height = l.height < 0 ? -static_cast<std::int64_t>(l.height) : l.height;
    if (auto why = CheckImageSize(l.width, height, l.bits); !why.empty()) {
        return refuse(why);
    }
    switch (l.compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (l.bits != (l.compression == BI_RLE8 ? 8 : 4) || l.height < 0) {
            return refuse(kReasonDamaged);
        }
        break;
    case BI_BITFIELDS:
        if (l.bits != 16 && l.bits != 32) {
            return refuse(kReasonDamaged);
        }
        break;
    default:
        return refuse(kReasonDamaged);
    }
    // A stored count also holds above 8 bits, where the rows still lie after the table. The limit
    // of 256 bounds the offsets below to 256 + 256 × 4 = 1,280, so their sum cannot wrap.
    l.colours = used != 0 ? used : DefaultColours(l.bits);
    if (l.colours > 256) {
        return refuse(kReasonDamaged);
    }
    const std::size_t entry = l.headerSize == kCoreHeaderSize ? 3 : 4;
    std::size_t at = l.headerSize;
    // After a 40-byte header the three 4-byte masks stand on their own and push the colour table
    // to offset 52. Longer headers already count them in headerSize, so there the offset is not
    // advanced.
    if (l.compression == BI_BITFIELDS && l.headerSize == kInfoHeaderSize) {
        l.masksOffset = at;
        at += 12;
    } else if (l.compression == BI_BITFIELDS) {
        // The masks are part of the larger headers; a header too short to hold them is no such header.
        if (l.headerSize < kInfoHeaderSize + 12) {
            return refuse(kReasonDamaged);
        }
        l.masksOffset = kInfoHeaderSize;
    }
    l.paletteOffset = at;
    at += l.colours * entry;
    l.bitsOffset = at;
    l.stride = DibStride(l.width, l.bits);
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        // Coded rows have no length that follows from the dimensions, so the header's figure is
        // used, or the rest of the block when it is 0. Uncompressed rows ignore that figure.
        l.imageBytes = sizeImage != 0 ? sizeImage : (size > at ? size - at : 0);
    } else {
        l.imageBytes = static_cast<std::size_t>(l.stride * height);
    }
    // The first test guards the subtraction, which would wrap for a short block. A 3 by 2 bitmap
    // at 24 bits has a stride of 12 and so needs 40 + 24 = 64 bytes; surplus bytes at the end are
    // accepted.
    if (at > size || l.imageBytes > size - at) {
        return refuse(kReasonDamaged);
    }
    return l;
}

} // namespace image

DibHandle DibHandle::Allocate(std::size_t size) {
    DibHandle h;
    if (size == 0) {
        return h;
    }
    try {
        h.m_bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
        h.m_bytes.clear();
    }
    return h;
}

DibHandle DibHandle::AllocateForOverwrite(std::size_t size) {
    DibHandle h;
    if (size == 0) {
        return h;
    }
    try {
        h.m_bytes.resize(size);
    } catch (const std::bad_alloc&) {
        h.m_bytes.clear();
    }
    return h;
}

DibHandle DibHandle::FromBytes(const void* data, std::size_t size) {
    DibHandle h = AllocateForOverwrite(size);
    // The null test also covers a size of 0, so data is not read then.
    if (!h.IsNull()) {
        std::memcpy(h.m_bytes.data(), data, size);
    }
    return h;
}

bool DibHandle::Resize(std::size_t size) {
    try {
        // Added bytes are zero. Growing may move the block, so pointers taken from Lock before
        // must be fetched again; a size of 0 leaves a null handle.
        m_bytes.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::uint32_t DIBNumColors(const std::uint8_t* dib) {
    if (image::ReadLe32(dib) == image::kCoreHeaderSize) {
        const int bits = image::ReadLe16(dib + 10);
        return bits <= 8 ? (1u << bits) : 0;
    }
    const std::uint32_t used = image::ReadLe32(dib + 32);
    if (used != 0) {
        return used;
    }
    const int bits = image::ReadLe16(dib + 14);
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

std::uint32_t PaletteSize(const std::uint8_t* dib) {
    return DIBNumColors(dib) * (image::ReadLe32(dib) == image::kCoreHeaderSize ? 3 : 4);
}

const std::uint8_t* FindDIBBits(const std::uint8_t* dib) {
    return dib + image::ReadLe32(dib) + PaletteSize(dib);
}

std::uint8_t* FindDIBBits(std::uint8_t* dib) {
    return dib + image::ReadLe32(dib) + PaletteSize(dib);
}

std::int32_t DIBWidthOf(const std::uint8_t* dib) {
    if (image::ReadLe32(dib) == image::kCoreHeaderSize) {
        return image::ReadLe16(dib + 4);
    }
    return static_cast<std::int32_t>(image::ReadLe32(dib + 4));
}

std::int32_t DIBHeightOf(const std::uint8_t* dib) {
    if (image::ReadLe32(dib) == image::kCoreHeaderSize) {
        return image::ReadLe16(dib + 6);
    }
    return static_cast<std::int32_t>(image::ReadLe32(dib + 8));
}

int DIBColorKind(const DibHandle& dib) {
    if (dib.IsNull()) {
        return image::kKindNone;
    }
    auto layout = image::ParseDib(dib.Lock(), dib.Size());
    if (!layout) {
        return image::kKindNone;
    }
    const std::uint8_t* table = dib.Lock() + layout->paletteOffset;
    const std::size_t entry = layout->headerSize == image::kCoreHeaderSize ? 3 : 4;
    // Compares just the entries the table has, and not their fourth byte. Step 17 spreads 4-bit
    // indexes over the full range (15 × 17 = 255); a 4-bit table with more than 16 entries fails
    // at entry 16, as 272 does not fit a byte.
    auto isRamp = [&](int step) {
        if (layout->colours == 0) {
            return false;
        }
        for (std::uint32_t i = 0; i < layout->colours; ++i) {
            const std::uint8_t* e = table + i * entry;
            const auto grey = static_cast<std::uint32_t>(i * step);
            if (e[0] != grey || e[1] != grey || e[2] != grey) {
                return false;
            }
        }
        return true;
    };
    switch (layout->bits) {
    case 32:
        return image::kKind32;
    case 24:
        return image::kKind24;
    case 16:
        return image::kKind16;
    case 8:
        return isRamp(1) ? image::kKindGrey8 : image::kKindColour8;
    case 4:
        return isRamp(17) ? image::kKindGrey4 : image::kKindColour4;
    case 1:
        return image::kKindMono;
    default:
        return image::kKindNone;
    }
}
