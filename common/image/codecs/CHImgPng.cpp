/*
 * Decodes PNG data into bitmaps and encodes bitmaps as PNG in memory, using libpng with callbacks
 * that read from a byte range or append to a string. libpng reports fatal errors by a long jump,
 * so ReadInto and WriteFrom set the jump target before their other libpng calls. Whatever owns
 * memory across those calls sits in a PngReader or PngWriter held by the caller, whose destructor
 * releases it on every return. Bitmap rows are stored bottom-up while PNG rows run top-down, so
 * both directions reverse the row order.
 */
#include "common/image/codecs/CHImgPng.h"

#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"
#include "common/image/codecs/TrueColour.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Text chunks and profiles larger than this are not kept; the pixels are limited by the image checks.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Pixels per metre when the file names none (72 dots per inch).
constexpr std::int32_t kDefaultPngPelsPerMeter = 2835;
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Each call keeps its own error state: the jump target lives in the libpng structure of the call.
void OnPngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "libpng error: %s\n", message);
    // libpng requires that an error handler does not return. The jump lands at the setjmp in
    // ReadInto or WriteFrom, which then returns false.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// A borrowed byte range with a read position. The position must never pass size, or the remainder
// computed in ReadFromMemory would wrap around.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    // Comparing with the remainder avoids the overflow that adding length to the position could
    // cause. png_error does not return, so the copy is not reached on short input.
    if (length > in->size - in->at) {
        png_error(png, "Read Error");
    }
    std::memcpy(out, in->data + in->at, length);
    in->at += length;
}

void WriteToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The string needs no flushing. The function is still passed because a null one may make libpng
// use its default, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// The decoding state that must survive a jump back.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    DibHandle dib;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> pixels;
    // Also runs when creation stopped halfway: libpng ignores a null png pointer, and info is
    // passed only if it exists.
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

std::string FileLabel(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

bool ReadInto(PngReader& r, Input& input, image::Progress& progress, std::string& reason) {
    // A jump back here skips destructors, so the row buffers and the bitmap live in r, outside
    // this frame.
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    png_set_read_fn(r.png, &input, ReadFromMemory);
    // ReadBytes has already compared the eight signature bytes. The count told to libpng and the
    // start position must agree, or the first chunk would be read from the wrong place.
    png_set_sig_bytes(r.png, 8);
    input.at = 8;
    png_read_info(r.png, r.info);
    const png_uint_32 fileWidth = png_get_image_width(r.png, r.info);
    const png_uint_32 fileHeight = png_get_image_height(r.png, r.info);
    if (!image::CheckImageSize(fileWidth, fileHeight, 24).empty()) {
        reason = std::string(image::kReasonTooLarge);
        return false;
    }
    // Deflate packs at most 1032 bytes into one: rows that the file's bytes cannot hold make it damaged.
    const std::uint64_t packedRowBytes =
        (static_cast<std::uint64_t>(fileWidth) * png_get_channels(r.png, r.info) * png_get_bit_depth(r.png, r.info) +
         7) /
        8;
    // Each row carries one filter byte besides its pixels. A 1000 by 1000 RGB picture with 8-bit
    // samples unpacks to 3001 * 1000 bytes, so a file under 2908 bytes is refused before anything
    // is allocated.
    if ((packedRowBytes + 1) * fileHeight > static_cast<std::uint64_t>(input.size) * kMaxDeflateRatio) {
        return false;
    }
    const int depth = png_get_bit_depth(r.png, r.info);
    // The bitmap has no 2-bit form. Expansion turns 2-bit grey into 8-bit grey and 2-bit palette
    // pixels into RGB.
    if (depth == 2) {
        png_set_expand(r.png);
    }
    if (depth == 16) {
        png_set_strip_16(r.png);
    }
    // Interlace handling and the conversions above must be requested before png_read_update_info.
    // The properties are then read again because they may have changed: a 2-bit palette file now
    // has three or four channels of 8 bits.
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const int width = static_cast<int>(png_get_image_width(r.png, r.info));
    const int height = static_cast<int>(png_get_image_height(r.png, r.info));
    const int channels = png_get_channels(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    const int colourType = png_get_color_type(r.png, r.info);
    // Alpha does not count: grey with alpha at 8 bits gives 8, and RGBA gives 24.
    const int bits = channels < 3 ? bitDepth : bitDepth * 3;
    const png_size_t rowBytes = png_get_rowbytes(r.png, r.info);
    {
        // The inner block destroys img before the next libpng call, since a jump past its
        // destructor would be undefined behaviour.
        CHImg img;
        if (img.Create(width, height, bits, nullptr)) {
            r.dib = img.Detach();
        }
    }
    if (r.dib.IsNull() || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        reason = std::string(r.dib.IsNull() ? image::kReasonTooLarge : image::kReasonDamaged);
        return false;
    }
    std::uint8_t* p = r.dib.Lock();
    BITMAPINFOHEADER h = image::ReadInfoHeader(p);
    png_uint_32 resX = 0;
    png_uint_32 resY = 0;
    int unit = 0;
    // Without a metre unit the stored numbers give only a pixel aspect ratio, so they are ignored.
    // A zero horizontal value then sets both directions to the default.
    if (png_get_pHYs(r.png, r.info, &resX, &resY, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        h.biXPelsPerMeter = static_cast<std::int32_t>(resX);
        h.biYPelsPerMeter = static_cast<std::int32_t>(resY);
    } else {
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    }
    if (h.biXPelsPerMeter == 0) {
        h.biXPelsPerMeter = h.biYPelsPerMeter = kDefaultPngPelsPerMeter;
    }
    image::WriteInfoHeader(p, h);
    std::uint8_t* table = p + image::kInfoHeaderSize;
    if (bits <= 8) {
        const int colours = 1 << bits;
        if ((colourType & PNG_COLOR_MASK_PALETTE) != 0) {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(r.png, r.info, &palette, &count) != 0) {
                // Both limits matter: a short palette leaves the remaining entries as they were,
                // and a long one must not run past the table.
                for (int i = 0; i < count && i < colours; ++i) {
                    table[i * 4] = palette[i].blue;
                    table[i * 4 + 1] = palette[i].green;
                    table[i * 4 + 2] = palette[i].red;
                }
            }
        } else {
            // The steps spread grey levels over the full range: 1 * 255, 15 * 17 and 255 * 1 all
            // end at 255.
            const int step = bits == 1 ? 255 : bits == 4 ? 17 : 1;
            for (int i = 0; i < colours; ++i) {
                table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = static_cast<std::uint8_t>(i * step);
            }
        }
    }
    // Rows from the top of the picture down; an interlaced file needs the whole picture before its rows
    // are complete, any other is read one row at a time.
    std::uint8_t* bitsAt = FindDIBBits(p);
    const auto stride = static_cast<std::size_t>(image::DibStride(width, bits));
    const bool interlaced = passes > 1;
    // The buffer uses the row size after conversion, which still includes any alpha, so it can be
    // larger than the bitmap row.
    r.pixels.resize(rowBytes * static_cast<std::size_t>(interlaced ? height : 1));
    if (interlaced) {
        r.rows.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            r.rows[static_cast<std::size_t>(y)] = r.pixels.data() + rowBytes * static_cast<std::size_t>(y);
        }
        png_read_image(r.png, r.rows.data());
    }
    for (int y = 0; y < height; ++y) {
        png_bytep in = r.pixels.data();
        if (interlaced) {
            in = r.rows[static_cast<std::size_t>(y)];
        } else {
            png_read_row(r.png, in, nullptr);
        }
        std::uint8_t* out = bitsAt + static_cast<std::size_t>(height - 1 - y) * stride;
        // One channel has the same packing as the bitmap and is copied whole. Two channels are
        // grey and alpha, of which every second byte is kept. Three or four are stepped over by
        // channels while red and blue change places.
        switch (channels) {
        case 1:
            std::memcpy(out, in, std::min<std::size_t>(rowBytes, stride));
            break;
        case 2:
            for (int x = 0; x < width; ++x) {
                out[x] = in[x * 2];
            }
            break;
        default:
            for (int x = 0; x < width; ++x) {
                out[x * 3] = in[x * channels + 2];
                out[x * 3 + 1] = in[x * channels + 1];
                out[x * 3 + 2] = in[x * channels];
            }
            break;
        }
        // ReadBytes already showed 5, so the rows fill the rest: row 100 of 200 gives 5 + 47 = 52.
        progress.SetPos(5 + 95 * (y + 1) / height);
    }
    // The chunks after the pixels are read too, so a fatal error there still fails the read
    // although every row was decoded.
    png_read_end(r.png, nullptr);
    return true;
}

// Holds the palette as well as the libpng structures, so that it is freed even when WriteFrom is
// left by a jump.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_color> palette;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool WriteFrom(PngWriter& w, const std::uint8_t* dib, const image::DibLayout& l, int kind, std::string& out,
               image::Progress& progress) {
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_set_write_fn(w.png, &out, WriteToString, NoFlush);
    int type = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    // The kind selects only the header values; the pixels go out in their stored packing. The
    // default branch keeps 8-bit RGB for 24-bit images.
    switch (kind) {
    case image::kKindGrey8:
        type = PNG_COLOR_TYPE_GRAY;
        break;
    case image::kKindColour8:
        type = PNG_COLOR_TYPE_PALETTE;
        break;
    case image::kKindColour4:
        type = PNG_COLOR_TYPE_PALETTE;
        depth = 4;
        break;
    case image::kKindMono:
        type = PNG_COLOR_TYPE_PALETTE;
        depth = 1;
        break;
    case image::kKindGrey4:
        type = PNG_COLOR_TYPE_GRAY;
        depth = 4;
        break;
    default:
        break;
    }
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height), depth, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const BITMAPINFOHEADER h = image::ReadInfoHeader(dib);
    png_set_pHYs(w.png, w.info, static_cast<png_uint_32>(h.biXPelsPerMeter),
                 static_cast<png_uint_32>(h.biYPelsPerMeter), PNG_RESOLUTION_METER);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // The count is limited to what the depth can index, 16 entries at 4 bits. PNG does not
        // allow an empty palette, so a count of zero still writes one black entry.
        const std::uint32_t count = std::min<std::uint32_t>(l.colours, 1u << depth);
        w.palette.resize(std::max<std::uint32_t>(count, 1));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = dib + l.paletteOffset + i * 4;
            w.palette[i] = png_color{e[2], e[1], e[0]};
        }
        png_set_PLTE(w.png, w.info, w.palette.data(), static_cast<int>(w.palette.size()));
    }
    png_write_info(w.png, w.info);
    // Bitmap pixels are stored blue first, so libpng swaps them while writing. Grey and palette
    // rows are not affected.
    png_set_bgr(w.png);
    const std::uint8_t* bits = dib + l.bitsOffset;
    for (int y = 0; y < l.height; ++y) {
        auto row = const_cast<png_bytep>(bits + static_cast<std::size_t>(l.height - 1 - y) *
                                                    static_cast<std::size_t>(l.stride));
        png_write_row(w.png, row);
        progress.SetPos((y + 1) * 100 / l.height);
    }
    png_write_end(w.png, w.info);
    return true;
}

} // namespace

DibHandle CHImgPng::Read(std::string_view path, const image::ImageServices* services, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), services, reason, path);
}

DibHandle CHImgPng::ReadBytes(const std::uint8_t* data, std::size_t size, const image::ImageServices* services,
                              std::string& reason, std::string_view fileName) {
    reason = std::string(image::kReasonDamaged);
    image::Progress progress(services, "正在读取图象 " + FileLabel(fileName) + "，请稍候...");
    progress.SetPos(5);
    // The size test must come first because the comparison reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return {};
    }
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (r.png == nullptr) {
        return {};
    }
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) {
        return {};
    }
    // The sizes are checked by the image's own rules once the header is read, before any row is allocated.
    png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    Input input{data, size, 0};
    // On failure the reason is still the damaged text set above, unless ReadInto replaced it.
    if (!ReadInto(r, input, progress, reason)) {
        return {};
    }
    reason.clear();
    return std::move(r.dib);
}

bool CHImgPng::Encode(const DibHandle& dib, const image::ImageServices* services, std::string& out,
                      std::string_view fileName) {
    DibHandle converted;
    const DibHandle* source = &dib;
    int kind = DIBColorKind(dib);
    // The converted copy is held in this function because source points at it until the last row
    // is written. The kind is read again so that the checks below judge the copy.
    if (kind == image::kKind16) {
        converted = image::ToTwentyFourBits(dib);
        source = &converted;
        kind = DIBColorKind(converted);
    }
    if (kind < image::kKind24 || kind == image::kKind16) {
        return false;
    }
    auto l = image::ParseDib(source->Lock(), source->Size());
    // A negative height means rows stored top-down, which the row loop in WriteFrom does not
    // handle.
    if (!l || l->compression != image::BI_RGB || l->height < 0) {
        return false;
    }
    image::Progress progress(services, "正在压缩图象 " + FileLabel(fileName) + "，请稍候...");
    progress.SetPos(1);
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (w.png == nullptr) {
        return false;
    }
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) {
        return false;
    }
    // WriteToString only appends, so old content must go first. If encoding fails later, out may
    // hold part of a file.
    out.clear();
    return WriteFrom(w, source->Lock(), *l, kind, out, progress);
}

bool CHImgPng::Write(const DibHandle& dib, std::string_view path, const image::ImageServices* services,
                     std::string& reason) {
    std::string bytes;
    // The encoder fills a local string, so a failure partway leaves the target file untouched. The
    // empty reason marks an encoding failure.
    if (!Encode(dib, services, bytes, path)) {
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
