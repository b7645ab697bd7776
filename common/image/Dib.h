#pragma once

#include "platform/sys/DefaultInitAllocator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Packed device-independent bitmaps: a 40-byte information header (or the 12-byte core header), the
// colour table and the pixel rows, bottom-up, each row padded to 4 bytes. This is the form every image of
// the system is held in, stored in form documents and handed between the codecs.

// The information header as the bitmap format defines it (all fields little-endian in memory).
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

namespace image {

inline constexpr std::uint32_t kInfoHeaderSize = 40;
// The resolution a new bitmap carries: 100 dots per inch.
inline constexpr std::int32_t kNewDibPelsPerMeter = 3937;
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

// What any image of the system may be: a side of at most 65,535 pixels, at most 256 MiB of rows, and at
// most as many pixels as 256 MiB hold at 32 bits. A picture is expanded to 32 bits a pixel to be shown
// or made into a thumbnail, so a small packed picture (run lengths, one bit a pixel) must not claim more.
inline constexpr std::int64_t kMaxImageSide = 65535;
inline constexpr std::int64_t kMaxRowBytes = std::int64_t{256} << 20;
inline constexpr std::int64_t kMaxImagePixels = kMaxRowBytes / 4;

// Why a picture was refused; shown after the caller's own message.
inline constexpr std::string_view kReasonDamaged = "图象文件已损坏！";
inline constexpr std::string_view kReasonTooLarge = "图象尺寸超出限制！";
inline constexpr std::string_view kReasonCannotWrite = "不能写入图象文件！";
// A well-formed picture of a kind the codecs do not read; the kind follows ("8位调色板PCX").
inline constexpr std::string_view kReasonUnsupportedKind = "不支持的图象类型：";
// A picture that could not be turned into the colours the chosen file format holds.
inline constexpr std::string_view kReasonCannotConvert = "图象不能转换为该文件格式所需的24位真彩色！";

// Little-endian fields of byte buffers.
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
void AppendLe16(std::string& out, std::uint16_t v);
void AppendLe32(std::string& out, std::uint32_t v);

BITMAPINFOHEADER ReadInfoHeader(const std::uint8_t* p);
void WriteInfoHeader(std::uint8_t* p, const BITMAPINFOHEADER& h);

// Bytes of one padded row.
inline std::int64_t DibStride(std::int64_t width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Empty when an image of this size may be made; otherwise the reason.
std::string_view CheckImageSize(std::int64_t width, std::int64_t height, int bits);

} // namespace image

// The movable memory block that holds one packed bitmap. It owns its bytes; a null handle holds none.
class DibHandle {
public:
    DibHandle() = default;
    // A zero-filled block of the size, or a null handle when it cannot be had.
    static DibHandle Allocate(std::size_t size);
    // A block of the size whose bytes are left as they come, for a writer that fills every byte of it
    // (a decoder writing every row); a null handle when it cannot be had.
    static DibHandle AllocateForOverwrite(std::size_t size);
    static DibHandle FromBytes(const void* data, std::size_t size);

    bool IsNull() const { return m_bytes.empty(); }
    explicit operator bool() const { return !IsNull(); }
    std::size_t Size() const { return m_bytes.size(); }
    std::uint8_t* Lock() { return m_bytes.data(); }
    const std::uint8_t* Lock() const { return m_bytes.data(); }
    // Grows or shrinks the block keeping its bytes; false (and the block unchanged) when it cannot.
    bool Resize(std::size_t size);
    void Free() { sys::ByteBuffer().swap(m_bytes); }
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }

private:
    sys::ByteBuffer m_bytes;
};

namespace image {

// Where the parts of a packed bitmap lie, checked against the block that holds it.
struct DibLayout {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // as stored: negative for top-down rows
    int bits = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colours = 0;
    std::size_t paletteOffset = 0; // the colour table (after any bit-field masks)
    std::size_t masksOffset = 0;   // the three masks of a bit-field bitmap, 0 when none
    std::size_t bitsOffset = 0;
    std::int64_t stride = 0;
    std::size_t imageBytes = 0; // what the rows take (the coded size of a run-length bitmap)
};

// The layout of the bitmap in the bytes, or nothing (and the reason) when its header is not one this
// system reads or the parts it names do not fit: the DIB functions may then take it safely.
[[nodiscard]] std::optional<DibLayout> ParseDib(const std::uint8_t* data, std::size_t size,
                                                std::string* reason = nullptr);

} // namespace image

// The DIB functions of the image family, on a locked packed bitmap whose header was checked.
std::uint32_t DIBNumColors(const std::uint8_t* dib);
std::uint32_t PaletteSize(const std::uint8_t* dib);
const std::uint8_t* FindDIBBits(const std::uint8_t* dib);
std::uint8_t* FindDIBBits(std::uint8_t* dib);
std::int32_t DIBWidthOf(const std::uint8_t* dib);
std::int32_t DIBHeightOf(const std::uint8_t* dib);

// Colour kinds that pick a writer's encoding.
namespace image {
enum ColorKind {
    kKindNone = -1,
    kKind32 = 10,
    kKind24 = 11,
    kKind16 = 12,
    kKindGrey8 = 13,
    kKindColour8 = 14,
    kKindColour4 = 15,
    kKindMono = 16,
    kKindGrey4 = 17,
};
} // namespace image

// The colour kind of the bitmap. An 8- or 4-bit bitmap counts as grey only when its whole colour table,
// entry 0 included, is the grey ramp (entry i grey i, or 17 × i at 4 bits): writers then store the
// indexes as grey levels, which would change the picture for any other table.
int DIBColorKind(const DibHandle& dib);
