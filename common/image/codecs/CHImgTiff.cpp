/*
 * Reads TIFF pages into DIB handles and writes DIBs as single-page TIFFs, with libtiff working on
 * memory instead of a file. The Mem callbacks share one MemoryFile, which OpenMemory hands to
 * libtiff, so that struct must outlive the TIFF handle. ReadBytes picks the page, then takes one
 * of two paths: small grey and palette pages keep their indices and get a colour table, the others
 * go through libtiff's RGBA conversion to 24 bits. Encode works the other way into a string, and
 * Write stores that string once it is complete.
 */
#include "common/image/codecs/CHImgTiff.h"

#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"
#include "common/image/codecs/TrueColour.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// 512 shifted by 20 is 536,870,912 bytes, the most libtiff may take in one allocation for a file.
// The reader's own raster and strip buffers are not counted here; their failures are caught where
// they are allocated.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{512} << 20;

// The file in memory: read from the caller's bytes, or written into a growing buffer.
struct MemoryFile {
    // Used when out is null; the bytes stay the caller's and are not copied.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Non-null selects the written buffer in every callback that moves or measures data.
    std::string* out = nullptr;
    // The position may lie beyond the end: MemRead then gives 0 bytes, and MemWrite fills the gap
    // with zeros.
    std::uint64_t at = 0;
};

// Reads are short at the end: with 100 bytes, position 90 and length 20, 10 bytes are copied and
// 10 is returned. While writing, it reads back from the output buffer, so libtiff can look again
// at what it has stored.
tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t length) {
    auto* f = static_cast<MemoryFile*>(h);
    const std::uint8_t* data = f->out ? reinterpret_cast<const std::uint8_t*>(f->out->data()) : f->data;
    const std::uint64_t size = f->out ? f->out->size() : f->size;
    if (length <= 0 || f->at >= size) {
        return 0;
    }
    const auto n = static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), size - f->at));
    std::memcpy(buffer, data + f->at, static_cast<std::size_t>(n));
    f->at += static_cast<std::uint64_t>(n);
    return n;
}

// Overwrites in place and grows the buffer just when the write passes its end, since libtiff goes
// back to patch offsets written earlier. A file opened for reading answers -1.
tmsize_t MemWrite(thandle_t h, void* buffer, tmsize_t length) {
    auto* f = static_cast<MemoryFile*>(h);
    if (f->out == nullptr || length < 0) {
        return -1;
    }
    const std::uint64_t end = f->at + static_cast<std::uint64_t>(length);
    if (end > f->out->size()) {
        f->out->resize(end);
    }
    std::memcpy(f->out->data() + f->at, buffer, static_cast<std::size_t>(length));
    f->at = end;
    return length;
}

// SEEK_SET leaves the base at 0. The offset is unsigned, so a backward step arrives as a wrapped
// value and the addition wraps it back: position 20 with -8 gives 12.
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    const std::uint64_t size = f->out ? f->out->size() : f->size;
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) {
        base = f->at;
    } else if (whence == SEEK_END) {
        base = size;
    }
    f->at = base + offset;
    return f->at;
}

// Nothing to release: both buffers belong to whoever made the MemoryFile.
int MemClose(thandle_t) {
    return 0;
}

toff_t MemSize(thandle_t h) {
    auto* f = static_cast<MemoryFile*>(h);
    return f->out ? f->out->size() : f->size;
}

// 0 tells libtiff that no mapping exists, so it fetches the data through MemRead.
int MemMap(thandle_t, void**, toff_t*) {
    return 0;
}

void MemUnmap(thandle_t, void*, toff_t) {}

// libtiff's own messages stay quiet: the reader shows the system's texts.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) {
    // Non-zero means the message is dealt with, which keeps libtiff from passing it on to its
    // global handler.
    return 1;
}

// For a file being written, TIFFClose still flushes pending data through the callbacks, so it must
// run while the MemoryFile and its buffer exist.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The options are needed during the open call only and are freed whether it succeeds or not. A
// failed open gives a null pointer, which the callers test.
TiffPtr OpenMemory(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("image", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap,
                                  options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

// Shows the message, sets the reason and returns a null handle, so a failing step can leave with
// one return statement. The shown text and the stored reason are independent of each other.
DibHandle Refuse(std::string_view message, std::string& reason, std::string_view why = image::kReasonDamaged) {
    image::ImageMessageBox(message, "提示", ui::MB_OK);
    reason = std::string(why);
    return {};
}

// The kind of a TIFF picture the reader cannot turn into colours, by its name: "16位CMYK", "32位浮点灰度".
std::string KindName(std::uint16_t samples, std::uint16_t bitsPerSample, std::uint16_t photometric,
                     std::uint16_t sampleFormat) {
    std::string model;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        model = "灰度";
        break;
    case PHOTOMETRIC_RGB:
        model = "RGB";
        break;
    case PHOTOMETRIC_PALETTE:
        model = "调色板";
        break;
    case PHOTOMETRIC_SEPARATED:
        // Separated inks with fewer than four samples cannot be CMYK and get the general name.
        model = samples >= 4 ? "CMYK" : "分色";
        break;
    case PHOTOMETRIC_YCBCR:
        model = "YCbCr";
        break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
        model = "Lab";
        break;
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV:
        model = "LogLuv";
        break;
    default:
        // An unlisted model is named by its number, so the user still learns what the file holds.
        model = "色彩模式" + std::to_string(photometric);
        break;
    }
    // Unsigned integers, the usual case, add no word: 16 bits of four-sample separated data gives
    // "16位CMYK TIFF", floating-point grey of 32 bits "32位浮点灰度 TIFF".
    const char* number = sampleFormat == SAMPLEFORMAT_IEEEFP          ? "浮点"
                         : sampleFormat == SAMPLEFORMAT_INT           ? "有符号整数"
                         : sampleFormat == SAMPLEFORMAT_COMPLEXINT    ? "复数"
                         : sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP ? "复数浮点"
                                                                      : "";
    return std::to_string(bitsPerSample) + "位" + number + model + " TIFF";
}

// The file's resolution in pixels per metre, truncated. A resolution that none can be (NaN, zero or
// negative) counts as not given; one beyond what the header holds is cut to it.
std::int32_t PelsPerMeter(float value, std::uint16_t unit) {
    // 72 dots an inch give 72 * 39.37 = 2834.64, cut to 2834; 118 a centimetre give 11800.
    const double perMetre = static_cast<double>(value) * (unit == RESUNIT_CENTIMETER ? 100 : 39.37);
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    if (!(perMetre > 0)) {
        return 0;
    }
    // The limit is tested before the cast, as converting a double outside the integer's range is
    // undefined.
    return perMetre >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(perMetre);
}

} // namespace

// A file that cannot be read keeps the reason ReadImageFile gave; the box shows the general text.
DibHandle CHImgTiff::Read(std::string_view path, int& pageCount, int pageIndex, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        image::ImageMessageBox("Error encountered while opening TIFF file", "提示", ui::MB_OK);
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), pageCount, pageIndex, reason);
}

// On failure the result is a null handle with the reason set. The page count is stored before the
// index is checked, so a caller asking for a missing page still learns how many there are; if the
// open fails, it stays as it was.
DibHandle CHImgTiff::ReadBytes(const std::uint8_t* data, std::size_t size, int& pageCount, int pageIndex,
                               std::string& reason) {
    // Declared before the TIFF pointer, so it is destroyed after it.
    MemoryFile file{data, size, nullptr, 0};
    // The "m" turns off memory mapping in libtiff; "r" opens for reading.
    TiffPtr tif = OpenMemory(file, "rm");
    if (!tif) {
        return Refuse("Error encountered while opening TIFF file", reason);
    }
    pageCount = static_cast<int>(TIFFNumberOfDirectories(tif.get()));
    if (pageIndex < 0 || pageIndex >= pageCount || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(pageIndex))) {
        return Refuse("Error: page not present in TIFF file", reason);
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bitsPerSample = 1;
    std::uint32_t rowsPerStrip = 0;
    std::uint16_t photometric = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The tag has no default in libtiff; a page without it is treated as white at index 0.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = PHOTOMETRIC_MINISWHITE;
    }
    // Only these pages map straight onto a DIB's colour table and packed indices. Tiled pages,
    // extra samples and other depths, such as 2 or 16 bits, take the 24-bit path.
    const bool indexed = samples == 1 && !TIFFIsTiled(tif.get()) &&
                         (bitsPerSample == 1 || bitsPerSample == 4 || bitsPerSample == 8) &&
                         (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                          photometric == PHOTOMETRIC_PALETTE);
    const int bits = indexed ? bitsPerSample : 24;
    // Checked before anything is allocated for the picture, because width and height come straight
    // from the file.
    if (auto why = image::CheckImageSize(width, height, bits); !why.empty()) {
        reason = std::string(why);
        return {};
    }
    CHImg img;
    if (!img.Create(static_cast<int>(width), static_cast<int>(height), bits, nullptr)) {
        reason = img.GetLastError();
        return {};
    }
    DibHandle dib = img.Detach();
    std::uint8_t* p = dib.Lock();
    float resX = 0;
    float resY = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // Missing resolution tags leave the zeros in place, which PelsPerMeter turns into 0, "not
    // given".
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &resX);
    TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &resY);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    BITMAPINFOHEADER h = image::ReadInfoHeader(p);
    if (unit == RESUNIT_CENTIMETER || unit == RESUNIT_INCH) {
        h.biXPelsPerMeter = PelsPerMeter(resX, unit);
        h.biYPelsPerMeter = PelsPerMeter(resY, unit);
    } else {
        // With no physical unit the file's numbers say nothing about size, so both axes get 3937,
        // which is 100 dots an inch at 39.37 inches a metre.
        h.biXPelsPerMeter = h.biYPelsPerMeter = 3937;
    }
    image::WriteInfoHeader(p, h);
    std::uint8_t* rows = FindDIBBits(p);
    const auto stride = static_cast<std::size_t>(image::DibStride(width, bits));

    if (!indexed) {
        // A well-formed picture of a kind the reader cannot give colours of (16 bits of CMYK, floating-point samples)
        // is named as such: it is not damaged.
        char refusal[1024] = {};
        // TIFFRGBAImageOK judges from the tags and TIFFRGBAImageBegin makes the further checks of
        // its set-up, so both must succeed before the page counts as readable.
        TIFFRGBAImage probe{};
        const bool readable = TIFFRGBAImageOK(tif.get(), refusal) && TIFFRGBAImageBegin(&probe, tif.get(), 0, refusal);
        // Begin allocates just on this path; the real conversion below sets up its own state.
        if (readable) {
            TIFFRGBAImageEnd(&probe);
        }
        if (!readable) {
            // No message box here, unlike the refusals through Refuse: the caller gets the kind in
            // the reason.
            std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
            reason = std::string(image::kReasonUnsupportedKind) +
                     KindName(samples, bitsPerSample, photometric, sampleFormat);
            return {};
        }
        std::vector<std::uint32_t> raster;
        try {
            // One 32-bit value a pixel, which takes more room than the finished 24-bit bitmap.
            raster.resize(static_cast<std::size_t>(width) * height);
        } catch (const std::bad_alloc&) {
            return Refuse("No space for raster buffer", reason, image::kReasonTooLarge);
        }
        // The last argument makes libtiff stop at the first error, so damaged data is refused
        // instead of giving a partly filled picture.
        if (!TIFFReadRGBAImage(tif.get(), width, height, raster.data(), 1)) {
            return Refuse("Corrupted TIFF file!", reason);
        }
        // The raster's rows run bottom-up like the bitmap's.
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * width;
            std::uint8_t* out = rows + y * stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                // A DIB stores blue, green, red, while the raster packs red lowest; the macros
                // take out each channel and the alpha is dropped.
                out[x * 3] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
                out[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
                out[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
            }
        }
        return dib;
    }

    // 2, 16 or 256 entries, the full table for the depth.
    const int colours = 1 << bitsPerSample;
    std::uint8_t* table = p + image::kInfoHeaderSize;
    // Table entries are four bytes in the order blue, green, red, reserved; the fourth is left as
    // Create made it.
    auto setEntry = [table](int i, int r, int g, int b) {
        table[i * 4] = static_cast<std::uint8_t>(b);
        table[i * 4 + 1] = static_cast<std::uint8_t>(g);
        table[i * 4 + 2] = static_cast<std::uint8_t>(r);
    };
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (!TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
            return Refuse("Unable to allocate TIFF palette", reason);
        }
        // TIFF colour maps are 16 bits a channel, but some files store 8-bit values. One value
        // above 255 in any channel marks the whole map as wide: 32896 then becomes 128, while in a
        // narrow map 128 stays 128.
        bool wide = false;
        for (int i = 0; i < colours; ++i) {
            wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
        }
        auto scale = [wide](std::uint16_t v) { return wide ? v * 255 / 65535 : v; };
        for (int i = 0; i < colours; ++i) {
            setEntry(i, scale(red[i]), scale(green[i]), scale(blue[i]));
        }
    } else {
        // The division is exact for all three depths: 255, 17 and 1. At 4 bits index 3 becomes 51,
        // or 204 when index 0 is white.
        const int step = 255 / (colours - 1);
        for (int i = 0; i < colours; ++i) {
            const int grey = photometric == PHOTOMETRIC_MINISWHITE ? 255 - step * i : step * i;
            setEntry(i, grey, grey, grey);
        }
    }
    // Rows are packed to whole bytes: 5 pixels of 4 bits take 3 bytes, while the DIB row is padded
    // to 4.
    const std::size_t rowBytes = (static_cast<std::size_t>(bitsPerSample) * width + 7) / 8;
    // A page in a single strip may state more rows than it has; clamping keeps the buffer at the
    // picture's size. Zero would keep the loop below from advancing.
    if (rowsPerStrip == 0 || rowsPerStrip > height) {
        rowsPerStrip = height;
    }
    std::vector<std::uint8_t> strip;
    try {
        strip.resize(rowBytes * rowsPerStrip);
    } catch (const std::bad_alloc&) {
        return Refuse("Corrupted TIFF file!", reason, image::kReasonTooLarge);
    }
    // The last strip may be shorter: 10 rows in strips of 4 are read as 4, 4 and 2.
    for (std::uint32_t r = 0; r < height; r += rowsPerStrip) {
        const std::uint32_t count = std::min(rowsPerStrip, height - r);
        const auto wanted = static_cast<tmsize_t>(rowBytes * count);
        // Both an error (-1) and a strip with too few bytes fall below the wanted size, so no
        // stale rows from the previous strip get into the picture.
        if (TIFFReadEncodedStrip(tif.get(), TIFFComputeStrip(tif.get(), r, 0), strip.data(), wanted) < wanted) {
            return Refuse("Corrupted TIFF file!", reason);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // The file's first row is the top of the picture.
            std::memcpy(rows + (height - 1 - (r + i)) * stride, strip.data() + i * rowBytes,
                        std::min(rowBytes, stride));
        }
    }
    return dib;
}

// False means out holds no usable file. The source bitmap is not changed: 16-bit pictures are
// converted into a copy, and rows are swapped in a buffer.
bool CHImgTiff::Encode(const DibHandle& dib, std::string& out) {
    DibHandle converted;
    const DibHandle* source = &dib;
    int kind = DIBColorKind(dib);
    if (kind == image::kKind16) {
        converted = image::ToTwentyFourBits(dib);
        source = &converted;
        kind = DIBColorKind(converted);
    }
    auto l = kind < image::kKind24 ? std::nullopt : image::ParseDib(source->Lock(), source->Size());
    // Compressed and top-down bitmaps are refused because the row loop below counts plain rows up
    // from the bottom.
    if (!l || l->compression != image::BI_RGB || l->height < 0) {
        return false;
    }
    const std::uint8_t* p = source->Lock();
    const int bits = l->bits;
    // 24 bits become three samples of 8; indexed pixels are one sample of their full depth.
    std::uint16_t samples = bits == 24 ? 3 : 1;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    if (bits == 1 || kind == image::kKindGrey8 || kind == image::kKindGrey4) {
        // The red byte of the first table entry decides: 255 means index 0 is white. The pixel
        // indices can then be written unchanged.
        photometric = p[l->paletteOffset + 2] != 255 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    } else if (bits == 4 || bits == 8) {
        photometric = PHOTOMETRIC_PALETTE;
    }
    out.clear();
    MemoryFile file{nullptr, 0, &out, 0};
    TiffPtr tif = OpenMemory(file, "wm");
    if (!tif) {
        return false;
    }
    const BITMAPINFOHEADER h = image::ReadInfoHeader(p);
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(l->width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(l->height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits / samples));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // One row a strip, so each scanline written below completes a strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // 0.0254000508 is 1 / 39.37, the inverse of the factor used in reading: 3937 a metre becomes
    // 100 an inch.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(h.biXPelsPerMeter * 0.0254000508));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(h.biYPelsPerMeter * 0.0254000508));
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0u);
    // Fax coding handles two-level pictures only, so deeper ones are stored plain.
    TIFFSetField(t, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX3 : COMPRESSION_NONE);
    // One block holds the 256 reds, then the greens, then the blues; entries the bitmap lacks stay
    // black.
    std::vector<std::uint16_t> map(3 * 256, 0);
    if (photometric == PHOTOMETRIC_PALETTE) {
        for (std::uint32_t i = 0; i < l->colours && i < 256; ++i) {
            const std::uint8_t* e = p + l->paletteOffset + i * 4;
            // Multiplying by 257 spreads a byte over 16 bits, 255 to 65535 and 128 to 32896, which
            // ReadBytes scales back exactly.
            map[i] = static_cast<std::uint16_t>(e[2] * 257);
            map[256 + i] = static_cast<std::uint16_t>(e[1] * 257);
            map[512 + i] = static_cast<std::uint16_t>(e[0] * 257);
        }
        // libtiff copies as many entries as the depth calls for, so BITSPERSAMPLE must already be
        // set.
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l->stride));
    const std::uint8_t* rows = p + l->bitsOffset;
    for (int y = 0; y < l->height; ++y) {
        // The TIFF starts at the top: in a picture of 10 rows, y = 0 takes the DIB's row 9.
        const std::uint8_t* in =
            rows + static_cast<std::size_t>(l->height - 1 - y) * static_cast<std::size_t>(l->stride);
        std::memcpy(row.data(), in, row.size());
        if (bits == 24) {
            for (int x = 0; x < l->width; ++x) {
                // Blue and red change places, as TIFF wants red first.
                std::swap(row[x * 3], row[x * 3 + 2]);
            }
        }
        if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            return false;
        }
    }
    // TIFFClose reports no errors, so pending data and the directory are written here, where a
    // failure can still be seen.
    if (!TIFFFlush(t)) {
        return false;
    }
    // Closed before the buffer is judged, as closing may still write into it.
    tif.reset();
    return !out.empty();
}

// The file is touched only after encoding has succeeded. An empty reason with false means the
// bitmap could not be encoded.
bool CHImgTiff::Write(const DibHandle& dib, std::string_view path, std::string& reason) {
    std::string bytes;
    if (!Encode(dib, bytes)) {
        reason.clear();
        return false;
    }
    return image::WriteImageFile(path, bytes, reason);
}
