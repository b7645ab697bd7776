/*
 * Keeps one picture as a single block of memory laid out as a device-independent bitmap: info
 * header, colour table, then padded rows. New blocks are built by MakeDib, and a block becomes the
 * image's own through Attach, which parses it first and then caches its header and row stride. The
 * pixel methods work from that cached header, so it has to change together with the block; FreeDib
 * clears both. Failures of Create and of the parse in Attach leave an empty image and a text in
 * m_strError.
 */
#include "common/image/CHImg.h"

#include <algorithm>
#include <cstring>

namespace {

// The colour a 24-bit bitmap made without a colour source starts with (blue, green, red).
constexpr std::uint8_t kNewDibFill[3] = {192, 192, 232};

// Clears the two fields set here, so the header of an image without a block does not pass for a
// real one; the other fields keep their default values.
BITMAPINFOHEADER ZeroHeader() {
    BITMAPINFOHEADER h;
    h.biSize = 0;
    h.biPlanes = 0;
    return h;
}

// Rounds a depth up to one that new bitmaps use: 2 becomes 4, 5 becomes 8, and 16 or 32 become 24.
// Zero and negative depths give 1.
int NormalisedBits(int bits) {
    if (bits <= 1) {
        return 1;
    }
    if (bits <= 4) {
        return 4;
    }
    return bits <= 8 ? 8 : 24;
}

} // namespace

CHImg::CHImg() : m_bih(ZeroHeader()) {}

// Delegates to the default constructor first, so LoadFile starts on a complete, empty image.
CHImg::CHImg(std::string_view path, int type, bool showProgress) : CHImg() {
    // The image keeps its failure for the caller to ask.
    (void)LoadFile(path, type, showProgress);
}

CHImg::~CHImg() = default;

CHImg::CHImg(CHImg&& other) noexcept
    : m_nStride(other.m_nStride), m_nPageIndex(other.m_nPageIndex), m_nPageCount(other.m_nPageCount),
      m_hDib(std::move(other.m_hDib)), m_bih(other.m_bih), m_strError(std::move(other.m_strError)) {
    // The cached header and stride were copied, not moved, so the source has to be emptied or it
    // would go on describing a block it no longer holds. Its page numbers stay as they were.
    other.FreeDib();
}

CHImg& CHImg::operator=(CHImg&& other) noexcept {
    if (this != &other) {
        m_nStride = other.m_nStride;
        m_nPageIndex = other.m_nPageIndex;
        m_nPageCount = other.m_nPageCount;
        m_hDib = std::move(other.m_hDib);
        m_bih = other.m_bih;
        m_strError = std::move(other.m_strError);
        other.FreeDib();
    }
    return *this;
}

// The factories return an image even when loading, attaching or creating fails, so a non-null
// pointer is no sign of success.
std::unique_ptr<CHImg> CHImg::CHImgFromFile(std::string_view path, int type, bool showProgress) {
    auto img = std::make_unique<CHImg>();
    // The image keeps its failure for the caller to ask.
    (void)img->LoadFile(path, type, showProgress);
    return img;
}

// Takes over the handle it is given; a caller that wants to keep its own block passes the result
// of CopyHandle.
std::unique_ptr<CHImg> CHImg::CHImgCopy(DibHandle dib) {
    auto img = std::make_unique<CHImg>();
    // The image keeps its failure for the caller to ask.
    (void)img->Attach(std::move(dib));
    return img;
}

std::unique_ptr<CHImg> CHImg::CHImgSized(int width, int height, int bits, const DibHandle* colourSource) {
    auto img = std::make_unique<CHImg>();
    // The image keeps its failure for the caller to ask.
    (void)img->Create(width, height, bits, colourSource);
    return img;
}

// Builds a block with header, colour table and rows, without touching any image. On failure it
// returns a null handle and, if reason is given, fills it. With rowsOverwritten the pixels are
// left for the caller to write, and only the other bytes are cleared here.
DibHandle CHImg::MakeDib(int width, int height, int bits, const DibHandle* colourSource, bool keepDepth,
                         std::string* reason, bool rowsOverwritten) {
    if (!(keepDepth && (bits == 16 || bits == 32))) {
        bits = NormalisedBits(bits);
    }
    // Checked before the stride and block size are worked out, since that arithmetic relies on
    // accepted dimensions.
    if (auto why = image::CheckImageSize(width, height, bits); !why.empty()) {
        if (reason) {
            *reason = std::string(why);
        }
        return {};
    }
    // Gives 2, 16 or 256 entries of four bytes each; deeper bitmaps get no colour table.
    const std::uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const std::int64_t stride = image::DibStride(width, bits);
    const auto size = static_cast<std::size_t>(stride * height + colours * 4 + image::kInfoHeaderSize);
    DibHandle dib = rowsOverwritten ? DibHandle::AllocateForOverwrite(size) : DibHandle::Allocate(size);
    if (dib.IsNull()) {
        if (reason) {
            *reason = std::string(image::kReasonTooLarge);
        }
        return dib;
    }
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biSizeImage = static_cast<std::uint32_t>(static_cast<std::int64_t>(width) * bits * height / 8);
    h.biXPelsPerMeter = image::kNewDibPelsPerMeter;
    h.biYPelsPerMeter = image::kNewDibPelsPerMeter;
    h.biClrUsed = colours;
    std::uint8_t* p = dib.Lock();
    if (rowsOverwritten) {
        // Only the rows' pixels are the writer's: the colour table and each row's padding are cleared.
        std::memset(p + image::kInfoHeaderSize, 0, colours * 4);
        // Bytes of a row that hold pixels, rounded up. A 4-bit row 10 pixels wide uses (40 + 7) /
        // 8 = 5 bytes of its 8-byte stride, so 3 padding bytes are cleared.
        const std::size_t used = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
        const auto rowBytes = static_cast<std::size_t>(stride);
        if (used < rowBytes) {
            std::uint8_t* rows = p + image::kInfoHeaderSize + colours * 4;
            for (int y = 0; y < height; ++y) {
                std::memset(rows + static_cast<std::size_t>(y) * rowBytes + used, 0, rowBytes - used);
            }
        }
    }
    if (colourSource && !colourSource->IsNull()) {
        if (auto src = image::ParseDib(colourSource->Lock(), colourSource->Size());
            src && src->headerSize >= image::kInfoHeaderSize) {
            const BITMAPINFOHEADER sh = image::ReadInfoHeader(colourSource->Lock());
            h.biXPelsPerMeter = sh.biXPelsPerMeter;
            h.biYPelsPerMeter = sh.biYPelsPerMeter;
            // The smaller count keeps the copy inside both tables: a 16-colour bitmap takes the
            // first 16 entries of a 256-colour source. For a 24-bit bitmap the count is 0, and
            // only the resolution is taken over.
            const std::uint32_t n = std::min(colours, src->colours);
            std::memcpy(p + image::kInfoHeaderSize, colourSource->Lock() + src->paletteOffset, n * 4);
        }
    }
    // Written last because the colour source may have replaced the default resolution.
    image::WriteInfoHeader(p, h);
    return dib;
}

bool CHImg::Create(int width, int height, int bits, const DibHandle* colourSource) {
    std::string reason;
    // The new block is made before the old one is freed, so the colour source may be the block
    // this image holds. When making it fails, the old picture is gone all the same.
    DibHandle dib = MakeDib(width, height, bits, colourSource, false, &reason);
    FreeDib();
    if (dib.IsNull()) {
        SetError(reason);
        return false;
    }
    return Attach(std::move(dib));
}

// The caller must write every pixel of every row before the block is read. Depths are rounded as
// for Create, so asking for 32 bits gives 24-bit rows.
DibHandle CHImg::NewDIBForRows(int width, int height, int bits, std::string* reason) {
    return MakeDib(width, height, bits, nullptr, false, reason, true);
}

DibHandle CHImg::NewDIB(int width, int height, int bits, const DibHandle* colourSource) const {
    DibHandle dib = MakeDib(width, height, bits, colourSource, false);
    // The test uses the rounded depth, so a request for 16 or 32 bits is filled too. Passing a
    // colour source, even for a 24-bit bitmap, skips the fill.
    if (!dib.IsNull() && NormalisedBits(bits) == 24 && (colourSource == nullptr || colourSource->IsNull())) {
        std::uint8_t* row = dib.Lock() + image::kInfoHeaderSize;
        const std::int64_t stride = image::DibStride(width, 24);
        for (int y = 0; y < height; ++y, row += stride) {
            for (int x = 0; x < width; ++x) {
                std::memcpy(row + x * 3, kNewDibFill, 3);
            }
        }
    }
    return dib;
}

// Takes ownership of the block and drops the previous one first, so a refusal leaves the image
// empty. A null handle returns false without changing the error text.
bool CHImg::Attach(DibHandle dib) {
    FreeDib();
    if (dib.IsNull()) {
        return false;
    }
    std::string reason;
    auto layout = image::ParseDib(dib.Lock(), dib.Size(), &reason);
    // Negative heights are refused because the pixel methods count rows upwards from zero and
    // compare y with biHeight. A block that parses but fails these checks has no reason text, so
    // the general one is used.
    if (!layout || layout->headerSize != image::kInfoHeaderSize || layout->height < 0) {
        SetError(reason.empty() ? image::kReasonDamaged : std::string_view(reason));
        return false;
    }
    m_hDib = std::move(dib);
    // Reads from m_hDib, so it has to follow the move above.
    CacheHeader();
    m_strError.clear();
    return true;
}

DibHandle CHImg::Detach() {
    DibHandle dib = std::move(m_hDib);
    // The handle has already been moved out, so this resets the cached header and stride, not the
    // returned block.
    FreeDib();
    return dib;
}

// Leaves the error text and page numbers alone, so callers can still set or read an error after
// freeing.
void CHImg::FreeDib() {
    m_hDib.Free();
    m_bih = ZeroHeader();
    m_nStride = 0;
}

DibHandle CHImg::CopyHandle(const DibHandle& dib) {
    if (dib.IsNull()) {
        return {};
    }
    return DibHandle::FromBytes(dib.Lock(), dib.Size());
}

// Must run whenever m_hDib receives another block, or pixel offsets would be worked out from the
// old width and depth.
void CHImg::CacheHeader() {
    m_bih = image::ReadInfoHeader(m_hDib.Lock());
    m_nStride = static_cast<std::int32_t>(image::DibStride(m_bih.biWidth, m_bih.biBitCount));
}

std::uint32_t CHImg::ColourCount() const {
    if (m_hDib.IsNull()) {
        return 0;
    }
    return DIBNumColors(m_hDib.Lock());
}

std::size_t CHImg::BitsOffset() const {
    // The pixels follow the header, the colour table and, for BI_BITFIELDS, three 4-byte masks. An
    // 8-bit bitmap with a 40-byte header and 256 colours starts its pixels at 40 + 1024 = 1064.
    return m_bih.biSize + ColourCount() * 4 + (m_bih.biCompression == image::BI_BITFIELDS ? 12 : 0);
}

// --- pixels ---

int CHImg::GetPixelIndex(const std::uint8_t* dib, int x, int y) const {
    // The colour count, size and stride come from the image's own block, not from dib, so dib must
    // point to a block of the same layout. A result of 0 may mean entry 0 or a pixel that cannot
    // be read.
    const std::uint32_t colours = ColourCount();
    if (colours == 0 || !IsPlain() || x < 0 || y < 0 || x >= m_bih.biWidth || y >= m_bih.biHeight) {
        return 0;
    }
    // Row 0 is the first in memory, which in a bitmap of positive height is the bottom line of the
    // picture.
    const std::uint8_t* row = dib + BitsOffset() + static_cast<std::size_t>(y) * m_nStride;
    switch (m_bih.biBitCount) {
    case 8:
        return row[x];
    case 4:
        // The left pixel of each pair sits in the high half: x = 5 reads the low four bits of byte
        // 2.
        return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    default:
        return 0;
    }
}

void CHImg::SetPixelIndex(std::uint8_t* dib, int x, int y, int index) const {
    const std::uint32_t colours = ColourCount();
    if (colours == 0 || !IsPlain() || x < 0 || y < 0 || x >= m_bih.biWidth || y >= m_bih.biHeight) {
        return;
    }
    std::uint8_t* row = dib + BitsOffset() + static_cast<std::size_t>(y) * m_nStride;
    switch (m_bih.biBitCount) {
    case 8:
        // An index too large for the depth loses its high bits instead of being refused: 256 is
        // stored as 0 here, and 17 as 1 in a 4-bit row.
        row[x] = static_cast<std::uint8_t>(index);
        break;
    case 4: {
        std::uint8_t& b = row[x / 2];
        // Rewrites one half of the byte and keeps the other, which belongs to the neighbouring
        // pixel.
        b = (x % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | ((index & 0x0F) << 4))
                         : static_cast<std::uint8_t>((b & 0xF0) | (index & 0x0F));
        break;
    }
    case 1: {
        std::uint8_t& b = row[x / 8];
        const int bit = 7 - x % 8;
        b = static_cast<std::uint8_t>((b & ~(1 << bit)) | ((index & 1) << bit));
        break;
    }
    default:
        break;
    }
}

std::uint32_t CHImg::GetPaletteColor(const std::uint8_t* dib, int index) const {
    const std::uint32_t colours = ColourCount();
    // The index wraps at 256, so -1 becomes 255. An index still beyond the table gives 0, the same
    // value as black.
    const auto i = static_cast<std::uint32_t>(index) % 256;
    if (colours == 0 || i >= colours) {
        return 0;
    }
    // The result has blue in the lowest byte, then green, then red, so pure red is 0xFF0000. The
    // fourth byte of the entry is ignored.
    const std::uint8_t* e = dib + m_bih.biSize + i * 4;
    return static_cast<std::uint32_t>(e[0]) | (static_cast<std::uint32_t>(e[1]) << 8) |
           (static_cast<std::uint32_t>(e[2]) << 16);
}

std::uint32_t CHImg::GetPixelColor(const std::uint8_t* dib, int x, int y) const {
    if (!IsPlain() || x < 0 || y < 0 || x >= m_bih.biWidth || y >= m_bih.biHeight) {
        return 0;
    }
    if (ColourCount() != 0) {
        return GetPaletteColor(dib, GetPixelIndex(dib, x, y));
    }
    const int bytes = m_bih.biBitCount / 8;
    // Direct colours are read only from pixels of three or more bytes, so a 16-bit pixel gives 0.
    if (bytes < 3) {
        return 0;
    }
    const std::uint8_t* p =
        dib + BitsOffset() + static_cast<std::size_t>(y) * m_nStride + static_cast<std::size_t>(x) * bytes;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

void CHImg::SetPixelColor(std::uint8_t* dib, int x, int y, std::uint32_t colour) const {
    if (!IsPlain() || x < 0 || y < 0 || x >= m_bih.biWidth || y >= m_bih.biHeight) {
        return;
    }
    if (ColourCount() != 0) {
        // The palette itself is never changed; the pixel gets the closest existing entry, found by
        // a search on each call.
        SetPixelIndex(dib, x, y, NearestPaletteIndex(dib, colour));
        return;
    }
    const int bytes = m_bih.biBitCount / 8;
    if (bytes < 3) {
        return;
    }
    std::uint8_t* p =
        dib + BitsOffset() + static_cast<std::size_t>(y) * m_nStride + static_cast<std::size_t>(x) * bytes;
    // In a 32-bit pixel the fourth byte keeps its value.
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
}

// Compares squared distances over blue, green and red. With a black and white table, 0x808080 is 3
// * 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from white, so white's index is
// returned.
int CHImg::NearestPaletteIndex(const std::uint8_t* dib, std::uint32_t colour) const {
    const std::uint32_t colours = ColourCount();
    if (colours == 0) {
        return 0;
    }
    const int b = static_cast<int>(colour & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int r = static_cast<int>((colour >> 16) & 0xFF);
    // Above the largest possible distance, so that entry 0 always qualifies.
    long best = 200000;
    int bestIndex = 0;
    const std::uint8_t* e = dib + m_bih.biSize;
    for (std::uint32_t i = 0; i < colours; ++i, e += 4) {
        const long d = static_cast<long>(e[0] - b) * (e[0] - b) + static_cast<long>(e[1] - g) * (e[1] - g) +
                       static_cast<long>(e[2] - r) * (e[2] - r);
        if (d == 0) {
            return static_cast<int>(i);
        }
        // The strict comparison lets the lowest index win when several entries are equally near.
        if (d < best) {
            best = d;
            bestIndex = static_cast<int>(i);
        }
    }
    return bestIndex;
}
