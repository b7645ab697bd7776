// Copies, conversions, rendering and stacking of images.
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "common/image/ImageServices.h"

#include <bit>
#include <cstring>

namespace {

// Brings foreign bitmaps into the plain rows that the pixel operations need, and makes new
// pictures from existing ones: rendered at a size, stacked, duplicated or widened to 24 bits.
// CHImgFromDIB parses a block and sends it down one of three paths: a straight copy, the bit-field
// decoder, or a rebuild at the same depth that runs the run-length decoder where needed. The
// functions that make pictures report failure through an empty image, an empty handle or a null
// pointer, so callers test the result before using it. Concatenate stamps the resolution below on
// its result, about 96 pixels per inch (3779 times 0.0254).
constexpr std::int32_t kDisplayPelsPerMeter = 3779;

// The channel of a bit-field pixel, shifted so that the highest bit of its mask lands on bit 7.
std::uint8_t MaskedChannel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    // Index of the highest set bit of the mask. For mask 0xF800 it is 15, so a full channel 0xF800
    // moves right by 8 to 0xF8; for mask 0x001F it is 4, so 0x1F moves left by 3 to 0xF8. A
    // five-bit channel therefore peaks at 248, not 255, because the low bits are not filled in.
    const int top = 31 - std::countl_zero(mask);
    const std::uint32_t v = value & mask;
    return static_cast<std::uint8_t>(top >= 7 ? v >> (top - 7) : v << (7 - top));
}

// Pixels of a bit-field bitmap into a 24-bit one of the same size; rows keep their order.
void DecodeBitFields(const std::uint8_t* src, const image::DibLayout& l, std::uint8_t* dst, std::int64_t dstStride) {
    // The three masks lie in the order red, green, blue, while a 24-bit pixel is stored blue
    // first; the writes below turn the order round.
    const std::uint32_t red = image::ReadLe32(src + l.masksOffset);
    const std::uint32_t green = image::ReadLe32(src + l.masksOffset + 4);
    const std::uint32_t blue = image::ReadLe32(src + l.masksOffset + 8);
    const std::uint8_t* bits = src + l.bitsOffset;
    const int h = l.height < 0 ? -l.height : l.height;
    for (int y = 0; y < h; ++y) {
        // A negative height means the rows are stored from the top down. The output starts with
        // the lowest row, so with h = 3 output row 0 comes from stored row 2.
        const int from = l.height < 0 ? h - 1 - y : y;
        const std::uint8_t* in = bits + static_cast<std::size_t>(from) * static_cast<std::size_t>(l.stride);
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(dstStride);
        for (int x = 0; x < l.width; ++x) {
            const std::uint32_t v = l.bits == 16 ? image::ReadLe16(in + x * 2) : image::ReadLe32(in + x * 4);
            out[x * 3] = MaskedChannel(v, blue);
            out[x * 3 + 1] = MaskedChannel(v, green);
            out[x * 3 + 2] = MaskedChannel(v, red);
        }
    }
}

// Run-length coded indexes (4 or 8 bits) into rows of the same depth. Runs and absolute groups are cut
// at the end of their line; false when the codes end before the end-of-bitmap mark.
bool DecodeRle(const std::uint8_t* src, const image::DibLayout& l, std::uint8_t* dst, std::int64_t stride) {
    const std::uint8_t* p = src + l.bitsOffset;
    const std::uint8_t* end = p + l.imageBytes;
    const bool four = l.compression == image::BI_RLE4;
    const int w = l.width;
    const int h = l.height;
    int x = 0;
    int y = 0;
    // Stores one index at the current position and moves right. Positions outside the picture are
    // dropped, which matters because a delta code can move x or y past the edge. At 4 bits two
    // pixels share a byte, the even x in the high half, so the other half must be kept.
    auto put = [&](int index) {
        if (x < w && y < h) {
            std::uint8_t* row = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
            if (four) {
                std::uint8_t& b = row[x / 2];
                b = (x % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | (index << 4))
                                 : static_cast<std::uint8_t>((b & 0xF0) | (index & 0x0F));
            } else {
                row[x] = static_cast<std::uint8_t>(index);
            }
        }
        ++x;
    };
    // Codes come in byte pairs: a count above zero is a run, a count of zero makes the second byte
    // a command or the length of an absolute group.
    while (end - p >= 2) {
        const int count = p[0];
        const int value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < w; ++i) {
                // A 4-bit run alternates the two halves of its byte: count 3 with value 0x3A gives
                // indexes 3, 10, 3.
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // delta
            if (end - p < 2) {
                return false;
            }
            // The skipped pixels are not written; they keep what the target rows already held.
            x += p[0];
            y += p[1];
            p += 2;
            break;
        default: { // absolute group, padded to a word
            const int n = value;
            // Five 4-bit pixels take 3 bytes and are padded to 4; four 8-bit pixels take 4 and
            // need no padding.
            const std::ptrdiff_t bytes = four ? (n + 1) / 2 : n;
            const std::ptrdiff_t padded = (bytes + 1) & ~std::ptrdiff_t{1};
            if (end - p < bytes) {
                return false;
            }
            for (int i = 0; i < n && x < w; ++i) {
                put(four ? ((i % 2 == 0) ? p[i / 2] >> 4 : p[i / 2] & 0x0F) : p[i]);
            }
            // The pixel bytes were checked above but the padding was not, so the step is limited
            // to keep p from passing the end of the data.
            p += std::min(padded, end - p);
            break;
        }
        }
        // y may equal h, since the last line can have its own end-of-line code before the
        // end-of-bitmap mark; beyond that the codes do not fit the picture.
        if (y > h) {
            return false;
        }
    }
    return false;
}

} // namespace

// The returned pointer is never null: a null block gives an empty image without a reason, and a
// block that cannot be parsed gives an empty image with the reason stored.
std::unique_ptr<CHImg> CHImg::CHImgFromDIB(const DibHandle& dib) {
    auto img = std::make_unique<CHImg>();
    if (dib.IsNull()) {
        return img;
    }
    std::string reason;
    auto l = image::ParseDib(dib.Lock(), dib.Size(), &reason);
    if (!l) {
        img->SetError(reason);
        return img;
    }
    // A plain block with the 40-byte header and rows from the bottom up already has the form the
    // image works on, so it is duplicated unchanged.
    if (l->compression == image::BI_RGB && l->headerSize == image::kInfoHeaderSize && l->height > 0) {
        // The image keeps its failure for the caller to ask.
        (void)img->Attach(CopyHandle(dib));
        return img;
    }
    const int h = l->height < 0 ? -l->height : l->height;
    // Masks can describe channels of any width, so both 16-bit and 32-bit sources are brought to
    // 24 bits instead of keeping their depth.
    if (l->compression == image::BI_BITFIELDS) {
        if (img->Create(l->width, h, 24, nullptr)) {
            const BITMAPINFOHEADER sh = image::ReadInfoHeader(dib.Lock());
            DecodeBitFields(dib.Lock(), *l, img->m_hDib.Lock() + img->BitsOffset(), img->m_nStride);
            // Bytes 24 and 28 of the header hold the horizontal and vertical resolution. They are
            // written straight into the block, so m_bih is stale until CacheHeader reads it again.
            image::WriteLe32(img->m_hDib.Lock() + 24, static_cast<std::uint32_t>(sh.biXPelsPerMeter));
            image::WriteLe32(img->m_hDib.Lock() + 28, static_cast<std::uint32_t>(sh.biYPelsPerMeter));
            img->CacheHeader();
        }
        return img;
    }
    // Run-length codes, a core header or top-down rows: the same depth and colours, plain rows.
    DibHandle out = MakeDib(l->width, h, l->bits, nullptr, true, &reason);
    if (out.IsNull()) {
        img->SetError(reason);
        return img;
    }
    std::uint8_t* o = out.Lock();
    const std::uint8_t* s = dib.Lock();
    // The smaller of the two table sizes, so that a source with more entries than the new table
    // cannot write into the pixel rows.
    const std::uint32_t colours = std::min<std::uint32_t>(l->colours, DIBNumColors(o));
    // Core headers store three bytes per colour, the others four. Three bytes are copied in both
    // cases, and the fourth stays as MakeDib left it.
    const std::size_t entry = l->headerSize == image::kCoreHeaderSize ? 3 : 4;
    for (std::uint32_t i = 0; i < colours; ++i) {
        std::memcpy(o + image::kInfoHeaderSize + i * 4, s + l->paletteOffset + i * entry, 3);
    }
    std::uint8_t* rows = FindDIBBits(o);
    if (l->compression == image::BI_RLE8 || l->compression == image::BI_RLE4) {
        // The source stride also fits the new rows, because width and depth are the same. When
        // decoding fails, the partly filled block is dropped and the image stays empty with the
        // reason.
        if (!DecodeRle(s, *l, rows, l->stride)) {
            img->SetError(image::kReasonDamaged);
            return img;
        }
    } else {
        // Reached by top-down rows and by core-header bitmaps; rows of the latter that already run
        // upwards are copied in their own order.
        for (int y = 0; y < h; ++y) {
            const int from = l->height < 0 ? h - 1 - y : y;
            std::memcpy(rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(l->stride),
                        s + l->bitsOffset + static_cast<std::size_t>(from) * static_cast<std::size_t>(l->stride),
                        static_cast<std::size_t>(l->stride));
        }
    }
    // A core header has no resolution fields to carry over. The values go in before Attach, so no
    // separate CacheHeader call follows here.
    if (l->headerSize >= image::kInfoHeaderSize) {
        const BITMAPINFOHEADER sh = image::ReadInfoHeader(s);
        image::WriteLe32(o + 24, static_cast<std::uint32_t>(sh.biXPelsPerMeter));
        image::WriteLe32(o + 28, static_cast<std::uint32_t>(sh.biYPelsPerMeter));
    }
    // The image keeps its failure for the caller to ask.
    (void)img->Attach(std::move(out));
    return img;
}

// Works on compressed images too, since the picture goes through QImage and not through the pixel
// rows. The size is checked at 32 bits before any scaling, so an unusable size costs no work and
// gives an empty handle without a message.
DibHandle CHImg::CreateCompatibleBitmap(int width, int height) const {
    if (m_hDib.IsNull() || !image::CheckImageSize(width, height, 32).empty()) {
        return {};
    }
    // The whole picture stretched smoothly over the whole bitmap, as the halftone drawing gives it.
    QImage picture = image::DibToQImage(m_hDib);
    if (picture.isNull()) {
        image::ImageMessageBox("不能产生兼容位图, 请重试!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return {};
    }
    // Resampling is skipped when the size already matches, which keeps the pixels exact. Otherwise
    // the proportions follow the requested size, not the picture.
    if (picture.width() != width || picture.height() != height) {
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return BitmapToDIB(gdi::Bitmap(picture), image::BI_RGB, nullptr);
}

// Rows run upwards in both blocks, so stacking is plain appending: the first block's rows, then
// the second's. That is why top-down and compressed blocks are refused. Differing widths bring up
// a message; the other refusals are silent.
DibHandle CHImg::Concatenate(const DibHandle& first, const DibHandle& second) {
    auto a = image::ParseDib(first.Lock(), first.Size());
    auto b = image::ParseDib(second.Lock(), second.Size());
    if (!a || !b || a->compression != image::BI_RGB || b->compression != image::BI_RGB || a->height < 0 ||
        b->height < 0) {
        return {};
    }
    if (a->width != b->width) {
        image::ImageMessageBox("两图象宽度不一样，不能产生新图象！", "提示", ui::MB_OK);
        return {};
    }
    // The result has no colour table, so pictures that use one cannot be joined even when their
    // tables agree.
    if (a->bits != b->bits || a->colours != 0 || b->colours != 0) {
        return {};
    }
    // Added in 64 bits, so two very tall pictures cannot overflow the sum before the size check
    // sees it.
    const std::int64_t height = static_cast<std::int64_t>(a->height) + b->height;
    if (!image::CheckImageSize(a->width, height, a->bits).empty()) {
        return {};
    }
    const std::size_t size = static_cast<std::size_t>(height * a->stride) + 54;
    DibHandle dib = DibHandle::Allocate(size);
    if (dib.IsNull()) {
        return dib;
    }
    BITMAPINFOHEADER h;
    h.biWidth = a->width;
    h.biHeight = static_cast<std::int32_t>(height);
    h.biBitCount = static_cast<std::uint16_t>(a->bits);
    h.biSizeImage = static_cast<std::uint32_t>(size);
    h.biXPelsPerMeter = kDisplayPelsPerMeter;
    h.biYPelsPerMeter = kDisplayPelsPerMeter;
    image::WriteInfoHeader(dib.Lock(), h);
    std::uint8_t* out = dib.Lock() + image::kInfoHeaderSize;
    std::memcpy(out, first.Lock() + a->bitsOffset, a->imageBytes);
    // The second picture starts directly after the first one's rows; equal width and depth give
    // both the same stride.
    std::memcpy(out + a->imageBytes, second.Lock() + b->bitsOffset, b->imageBytes);
    return dib;
}

// Passes on the bitmap alone; the page fields and the last error are not copied here. Null means
// the image was empty or the new block could not be made, and a message has then been shown.
std::unique_ptr<CHImg> CHImg::Clone() const {
    if (m_hDib.IsNull()) {
        image::ImageMessageBox("CHImg::Clone -- m_hDib=NULL!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return nullptr;
    }
    if (!IsPlain()) {
        // A compressed block has no rows to copy one by one: the block itself is the duplicate.
        return CHImgCopy(CopyHandle(m_hDib));
    }
    auto copy = std::make_unique<CHImg>();
    // keepDepth is true, so 16-bit and 32-bit images keep their depth. The row copy below relies
    // on this, because it uses this image's stride for both blocks.
    if (!copy->Attach(MakeDib(m_bih.biWidth, m_bih.biHeight, m_bih.biBitCount, &m_hDib, true))) {
        image::ImageMessageBox("CHImg::Clone -- New CHImg Failed!", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return nullptr;
    }
    // Whole rows: the pixels of every depth.
    std::memcpy(copy->m_hDib.Lock() + copy->BitsOffset(), m_hDib.Lock() + BitsOffset(),
                static_cast<std::size_t>(m_nStride) * static_cast<std::size_t>(m_bih.biHeight));
    copy->CacheHeader();
    return copy;
}

DibHandle CHImg::ToTrueColor() const {
    if (!IsPlain() || DIBColorKind(m_hDib) != image::kKindColour8) {
        return {};
    }
    DibHandle out = MakeDib(m_bih.biWidth, m_bih.biHeight, 24, &m_hDib, false);
    if (out.IsNull()) {
        return out;
    }
    const std::uint8_t* src = m_hDib.Lock();
    // A 24-bit block made here has no colour table, so its pixels start right behind the header.
    std::uint8_t* dst = out.Lock() + image::kInfoHeaderSize;
    const std::int64_t stride = image::DibStride(m_bih.biWidth, 24);
    for (int y = 0; y < m_bih.biHeight; ++y) {
        std::uint8_t* row = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < m_bih.biWidth; ++x) {
            const std::uint32_t c = GetPaletteColor(src, GetPixelIndex(src, x, y));
            // The colour holds blue in its low byte: 0x00FF8000 is stored as 0x00, 0x80, 0xFF.
            row[x * 3] = static_cast<std::uint8_t>(c);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    return out;
}

// The caller must pass a 24-bit target and source rows that cover its whole size, as neither is
// checked. A null argument or another depth leaves the target untouched.
void CHImg::HighColorTo24(DibHandle& target, const std::uint8_t* sourcePixels, int bits) {
    if (target.IsNull() || sourcePixels == nullptr || (bits != 16 && bits != 32)) {
        return;
    }
    const BITMAPINFOHEADER h = image::ReadInfoHeader(target.Lock());
    std::uint8_t* dst = FindDIBBits(target.Lock());
    const std::int64_t dstStride = image::DibStride(h.biWidth, 24);
    // Source rows are padded to four bytes: at 16 bits a width of 3 uses 6 bytes but takes 8. Rows
    // of 32 bits need no padding.
    const std::int64_t srcStride = bits == 16 ? ((h.biWidth + 1) / 2) * 4 : static_cast<std::int64_t>(h.biWidth) * 4;
    for (int y = 0; y < h.biHeight; ++y) {
        const std::uint8_t* in = sourcePixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(srcStride);
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * static_cast<std::size_t>(dstStride);
        for (int x = 0; x < h.biWidth; ++x) {
            if (bits == 16) {
                const unsigned v = image::ReadLe16(in + x * 2);
                // The five bits of each channel move to the top of its byte: 0x7FFF gives 248 in
                // all three. The fourth byte of a 32-bit pixel is dropped in the other branch.
                out[x * 3] = static_cast<std::uint8_t>((v & 0x1F) * 8);
                out[x * 3 + 1] = static_cast<std::uint8_t>((v >> 2) & 0xF8);
                out[x * 3 + 2] = static_cast<std::uint8_t>((v >> 7) & 0xF8);
            } else {
                std::memcpy(out + x * 3, in + x * 4, 3);
            }
        }
    }
}

// Has no check for plain rows, so compressed blocks are passed to PaintDIB as well.
int CHImg::Draw(gdi::Dc& dc, const gdi::Rect& dest, const gdi::Rect& source) const {
    if (m_hDib.IsNull()) {
        return 0;
    }
    return PaintDIB(dc, dest, m_hDib, source);
}
