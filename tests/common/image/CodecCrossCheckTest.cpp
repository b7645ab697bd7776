// Our readers against Qt's on the same files, and Qt reading what our writers write.
#include "common/image/ImageFileType.h"
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgIco.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "common/image/codecs/CHImgPcx.h"
#include "common/image/codecs/CHImgPng.h"
#include "common/image/codecs/CHImgTga.h"
#include "common/image/codecs/CHImgTiff.h"

#include "ImageTestSupport.h"

#include <QImageWriter>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

using namespace imagetest;

namespace {

// Sends the bytes to the reader for the given type and returns its handle; a null handle means
// failure, with the reader's text in reason. The page count is passed only to the TIFF and ICO
// readers, so for other types a caller asking for pages gets 0.
DibHandle OurRead(const Bytes& bytes, int type, std::string& reason, int* pages = nullptr) {
    int count = 0;
    DibHandle dib;
    switch (type) {
    case image::kTypeBmp: {
        dib = CHImgBmp::ReadBytes(U8(bytes), bytes.size(), reason);
        if (!dib.IsNull()) {
            // Bitmaps alone take a second step, through CHImg and back out with Detach. It is
            // skipped for a null handle, so a failed read reaches the caller with the reason
            // ReadBytes gave.
            dib = CHImg::CHImgFromDIB(dib)->Detach();
        }
        break;
    }
    case image::kTypeJpeg:
        dib = CHImgJpeg::ReadMemory(U8(bytes), bytes.size(), reason);
        break;
    case image::kTypePng:
        dib = CHImgPng::ReadBytes(U8(bytes), bytes.size(), nullptr, reason);
        break;
    case image::kTypeTiff:
        dib = CHImgTiff::ReadBytes(U8(bytes), bytes.size(), count, 0, reason);
        break;
    case image::kTypeGif:
        dib = CHImgGif::ReadBytes(U8(bytes), bytes.size(), reason);
        break;
    case image::kTypeIco:
        dib = CHImgIco::ReadBytes(U8(bytes), bytes.size(), count, 0, reason);
        break;
    case image::kTypePcx:
        dib = CHImgPcx::ReadBytes(U8(bytes), bytes.size(), nullptr, reason);
        break;
    case image::kTypeTga:
        dib = CHImgTga::ReadBytes(U8(bytes), bytes.size(), reason);
        break;
    // An unlisted type leaves the handle as constructed and the reason untouched.
    default:
        break;
    }
    if (pages) {
        *pages = count;
    }
    return dib;
}

// An 8-bit picture whose indices all stay below colours, because of the modulo. At most 256
// colours make sense here.
QImage Indexed(int w, int h, int colours) {
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < colours; ++i) {
        // 97 is odd, so the red byte differs for every i below 256. No two table entries are
        // equal, and a wrongly read index shows up as a wrong colour.
        table.push_back(qRgb((i * 97) & 0xFF, (i * 31 + 50) & 0xFF, (255 - i * 13) & 0xFF));
    }
    img.setColorTable(table);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each row starts three indices further on, so swapped, shifted or flipped rows do not
            // compare equal by chance.
            img.setPixel(x, y, static_cast<uint>((x + y * 3) % colours));
        }
    }
    return img;
}

QImage Alpha(int w, int h) {
    QImage img = Pattern(w, h).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            // The alpha depends on the column alone and wraps: column 0 is fully transparent,
            // column 12 has 240 and column 13 has 260 - 256 = 4. Colour stays under the
            // transparent pixels too.
            img.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), (x * 20) & 0xFF));
        }
    }
    return img;
}

QImage Grey(int w, int h) {
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // In this format the byte is the grey level itself, so it goes straight into the scan
            // line. Sums above 255 wrap: x = 18, y = 6 gives 162 + 102 = 264, stored as 8.
            img.scanLine(y)[x] = static_cast<uchar>((x * 9 + y * 17) & 0xFF);
        }
    }
    return img;
}

// A PNG through libpng for the colour types Qt does not write.
Bytes HandPng(int w, int h, int colourType, int depth, bool interlaced, bool transparency = false) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this callback piece by piece, and the io pointer set here is how
    // the callback finds out. The lambda can capture nothing, because libpng takes a plain
    // function pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            static_cast<Bytes*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // A palette gets every entry its depth can address. Depth 2 gives four: (0,255,0),
        // (70,195,33), (140,135,66) and (210,75,99), so any 2-bit sample is a valid index.
        for (int i = 0; i < (1 << depth); ++i) {
            palette.push_back(png_color{static_cast<png_byte>(i * 70), static_cast<png_byte>(255 - i * 60),
                                        static_cast<png_byte>(i * 33)});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (transparency) {
            // Alphas belong to the first palette entries in order: entry 0 is fully transparent,
            // entry 1 about half, and entries past the list are opaque by the PNG standard.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (transparency) {
        // Without a palette, tRNS names one sample value to be treated as transparent instead of
        // listing alphas. Only the grey member is filled in, so this branch is meant for the grey
        // type.
        png_color_16 key{};
        key.gray = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Types other than grey with alpha and RGB count as one channel, which holds for plain grey
    // and palette.
    const int channels = colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    // Bits are rounded up to whole bytes: 13 grey pixels of 1 bit give (13 + 7) / 8 = 2 bytes, and
    // 23 RGB pixels of 8 bits give 69.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * channels * depth + 7) / 8;
    // All rows are allocated before any address is taken. The pointers collected below refer into
    // this storage, which must stay in place until png_write_image has run.
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h), std::vector<png_byte>(rowBytes));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // 16-bit samples repeat their byte (v x 257), where cutting and rounding to 8 bits agree.
            const std::size_t sample = depth == 16 ? i / 2 : i;
            rows[static_cast<std::size_t>(y)][i] =
                static_cast<png_byte>((sample * 29 + static_cast<std::size_t>(y) * 71) & 0xFF);
        }
        pointers.push_back(rows[static_cast<std::size_t>(y)].data());
    }
    // Takes the whole picture at once, which lets libpng run the seven Adam7 passes itself when
    // interlacing is on. Writing row by row would leave those passes to this code.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// TIFFs through libtiff for what Qt does not write: several pages, white-is-zero.
struct TiffPage {
    // Bits of the single sample per pixel; the pages in these tests use 1 and 8.
    int bits;
    // One of libtiff's PHOTOMETRIC values; some callers write PHOTOMETRIC_MINISBLACK as a plain 1.
    int photometric;
    int w;
    int h;
};

// Writes one directory per entry to a file at path, then returns the file's bytes. An existing
// file of that name is overwritten.
Bytes HandTiff(const std::vector<TiffPage>& pages, const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns Bytes.
    EXPECT_NE(t, nullptr);
    for (const TiffPage& p : pages) {
        // The tags come before the first scan line, since libtiff fixes the page's layout once
        // data is written.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Two rows a strip makes even small pages use several strips: five rows give three, the
        // last holding a single row.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // A row is padded to a whole byte: 21 pixels of 1 bit take (21 + 7) / 8 = 3 bytes, with
        // three bits unused at the end.
        std::vector<std::uint8_t> row(static_cast<std::size_t>((p.w * p.bits + 7) / 8));
        for (int y = 0; y < p.h; ++y) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i] = static_cast<std::uint8_t>((i * 37 + static_cast<std::size_t>(y) * 11) & 0xFF);
            }
            TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        // Finishes this page and starts an empty directory, which is why every tag is set again on
        // each pass.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    // The file is read only after TIFFClose, when everything libtiff had buffered is on disk.
    return ReadFile(path);
}

// Qt reads only files with the footer of the format's second version.
Bytes TgaFooter() {
    // 26 bytes: two 4-byte offsets left at zero because there is no extension or developer area,
    // the 17-character signature, and a closing zero.
    return Bytes(8, '\0') + Bytes("TRUEVISION-XFILE.", 17) + Bytes(1, '\0');
}

// A TGA of the depth and order: rows from the given picture, plain or run-length coded.
Bytes HandTga(const QImage& picture, int depth, bool topFirst, bool mirrored, bool rle) {
    const int w = picture.width();
    const int h = picture.height();
    // The third byte is the image type: 2 for plain true colour, 10 for run-length coded. The
    // zeros say there is no id field and no colour map, and put the origin at 0, 0.
    Bytes out{0, 0, static_cast<char>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Sizes are stored low byte first. In the last byte 0x20 means the top row comes first, 0x10
    // means pixels run right to left, and the low bits give the number of alpha bits, 8 at depth
    // 32.
    out += Bytes{static_cast<char>(w & 0xFF),
                 static_cast<char>(w >> 8),
                 static_cast<char>(h & 0xFF),
                 static_cast<char>(h >> 8),
                 static_cast<char>(depth),
                 static_cast<char>((topFirst ? 0x20 : 0) | (mirrored ? 0x10 : 0) | (depth == 32 ? 8 : 0))};
    auto pixel = [&](int x, int y) {
        const QRgb c = picture.pixel(x, y);
        if (depth == 16 || depth == 15) {
            // Five bits a channel with red on top, stored low byte first: (255, 128, 8) becomes 31
            // << 10 | 16 << 5 | 1 = 0x7E01, written as 01 7E.
            const int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
            return Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        }
        Bytes b{static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)), static_cast<char>(qRed(c))};
        if (depth == 32) {
            // Alpha is always opaque, so a 32-bit file holds the same picture as the 24-bit one.
            b.push_back('\xFF');
        }
        return b;
    };
    // The pixels in the order the file stores them, as one flat list without row ends. The flags
    // in the header and the order built here must agree, or the picture reads back flipped.
    std::vector<Bytes> stream;
    for (int r = 0; r < h; ++r) {
        // Bottom-up files start with the last picture row: with h = 6, r = 0 takes y = 5.
        const int y = topFirst ? r : h - 1 - r;
        for (int i = 0; i < w; ++i) {
            stream.push_back(pixel(mirrored ? w - 1 - i : i, y));
        }
    }
    if (!rle) {
        for (const Bytes& p : stream) {
            out += p;
        }
        return out + TgaFooter();
    }
    // Runs where pixels repeat, raw packets elsewhere, packets crossing rows.
    for (std::size_t i = 0; i < stream.size();) {
        std::size_t run = 1;
        while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i]) {
            ++run;
        }
        if (run > 1) {
            // The top bit marks a run and the low seven bits hold the length minus one, hence the
            // limit of 128 pixels. A run of 24 is written as 0x97 followed by one pixel.
            out.push_back(static_cast<char>(0x80 | (run - 1)));
            out += stream[i];
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // The raw packet stops in front of a pixel that equals its successor, so that pair can
        // open a run. For A B C C it takes A and B, writes the count byte 1, and leaves C C to the
        // next pass. The last pixel has no successor and is simply taken.
        while (i + raw < stream.size() && raw < 128 &&
               !(i + raw + 1 < stream.size() && stream[i + raw] == stream[i + raw + 1])) {
            ++raw;
        }
        out.push_back(static_cast<char>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k) {
            out += stream[i + k];
        }
        i += raw;
    }
    return out + TgaFooter();
}

// Bitmaps the way other programs store them.
Bytes HandBmp(int headerSize, int bits, int compression, bool topDown, const Bytes& table, const Bytes& pixels, int w,
              int h, const Bytes& masks = {}) {
    Bytes dib;
    auto le32 = [](std::uint32_t v) {
        Bytes b;
        image::AppendLe32(b, v);
        return b;
    };
    auto le16 = [](std::uint16_t v) {
        Bytes b;
        image::AppendLe16(b, v);
        return b;
    };
    // The old 12-byte header has 16-bit sizes and no compression field, so compression and topDown
    // have no effect here.
    if (headerSize == 12) {
        dib = le32(12) + le16(static_cast<std::uint16_t>(w)) + le16(static_cast<std::uint16_t>(h)) + le16(1) +
              le16(static_cast<std::uint16_t>(bits));
    } else {
        // Any other headerSize produces the 40-byte header. A negative height marks rows stored
        // from the top. The two closing zeros mean the colour table has its full length for the
        // depth, so callers must supply all 256 or 16 entries.
        dib = le32(40) + le32(static_cast<std::uint32_t>(w)) + le32(static_cast<std::uint32_t>(topDown ? -h : h)) +
              le16(1) + le16(static_cast<std::uint16_t>(bits)) + le32(static_cast<std::uint32_t>(compression)) +
              le32(static_cast<std::uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) + le32(0);
    }
    // The channel masks follow the header directly and the colour table comes after them.
    dib += masks + table;
    // Pixels start after the 14-byte file header and everything gathered so far: the 5-6-5 file
    // has 14 + 40 + 12 = 66.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + dib.size());
    return Bytes("BM") + le32(static_cast<std::uint32_t>(offset + pixels.size())) + le32(0) + le32(offset) + dib +
           pixels;
}

// One file for the comparison: its bytes, the type that picks our reader, and the format name that
// picks Qt's. The name appears in failure messages only.
struct CorpusFile {
    std::string name;
    Bytes bytes;
    int type;
    const char* qtFormat;
    Bytes qtTwin; // when Qt cannot read this file: a plain twin with the same picture
};

// Builds every file afresh, in memory except for the TIFFs from libtiff, which pass through the
// folder. Small odd sizes are used on purpose in the sense that they need row padding: 37 pixels
// of 24 bits are 111 bytes, stored as 112 in a bitmap.
std::vector<CorpusFile> Corpus(const TempFolder& folder) {
    std::vector<CorpusFile> c;
    const QImage pattern = Pattern(37, 23);
    c.push_back({"bmp 24", QtWrite(pattern, "bmp"), image::kTypeBmp, "bmp", {}});
    c.push_back({"bmp 8", QtWrite(Indexed(13, 9, 200), "bmp"), image::kTypeBmp, "bmp", {}});
    c.push_back({"bmp 1", QtWrite(pattern.convertToFormat(QImage::Format_Mono), "bmp"), image::kTypeBmp, "bmp", {}});
    // Run-length 8: a run, an absolute group, a delta, end of line and of bitmap.
    const Bytes rle8Table = Bytes{0, 0, 0, 0, '\xFF', 0, 0, 0, 0, '\xFF', 0, 0, 0, 0, '\xFF', 0};
    // Rows run from the bottom. First 1 1 1 as a run, then 2 3 1 as an absolute group of three
    // with a padding byte. Second 2 2, a delta two to the right that skips two pixels, then 1 1.
    // Third six 3s and the end of bitmap. Each row covers the full width of 6.
    const Bytes rle8 = Bytes{3, 1, 0, 3, 2, 3, 1, 0, 0, 0} + Bytes{2, 2, 0, 2, 2, 0, 2, 1, 0, 0} + Bytes{6, 3, 0, 1};
    c.push_back({"bmp rle8",
                 HandBmp(40, 8, 1, false, rle8Table + Bytes(252 * 4, '\0'), rle8, 6, 3),
                 image::kTypeBmp,
                 "bmp",
                 {}});
    Bytes table16;
    for (int i = 0; i < 16; ++i) {
        table16 += Bytes{static_cast<char>(i * 16), static_cast<char>(255 - i * 16), static_cast<char>(i * 8), 0};
    }
    // A run alternates the two halves of its byte: 5, 0x12 gives 1 2 1 2 1. The absolute group 3,
    // 4, 5 fills two bytes, already an even number, so no padding byte follows; the run 2, 0xAB
    // then completes the row with 10 and 11.
    const Bytes rle4 = Bytes{5, 0x12, 0, 0} + Bytes{0, 3, 0x34, 0x50, 2, static_cast<char>(0xAB), 0, 1};
    c.push_back({"bmp rle4", HandBmp(40, 4, 2, false, table16, rle4, 5, 2), image::kTypeBmp, "bmp", {}});
    Bytes p565;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The factors keep each channel within its bits: at x = 3, y = 2 red is 27 of 31,
            // green 43 of 63 and blue 23 of 31. Four pixels make 8 bytes, so rows need no padding.
            const int v = ((x * 9) << 11) | ((y * 20 + x) << 5) | (x * 7 + y);
            p565 += Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        }
    }
    Bytes masks565;
    image::AppendLe32(masks565, 0xF800);
    image::AppendLe32(masks565, 0x07E0);
    image::AppendLe32(masks565, 0x001F);
    c.push_back({"bmp 5-6-5", HandBmp(40, 16, 3, false, {}, p565, 4, 3, masks565), image::kTypeBmp, "bmp", {}});
    Bytes coreTable;
    for (int i = 0; i < 16; ++i) {
        // The 12-byte header goes with table entries of three bytes, blue, green, red, without the
        // fourth byte used elsewhere.
        coreTable += Bytes{static_cast<char>(i * 10), static_cast<char>(i * 5), static_cast<char>(200 - i * 3)};
    }
    c.push_back({"bmp core",
                 HandBmp(12, 4, 0, false, coreTable, Bytes{0x01, 0x23, 0x40, 0, 0x56, 0x78, 0x10, 0}, 5, 2),
                 image::kTypeBmp,
                 "bmp",
                 {}});
    Bytes topDown;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            topDown += Bytes{static_cast<char>(y * 80), static_cast<char>(x * 100), 7};
        }
        // Two pixels take 6 bytes and rows must be multiples of four, so two zeros follow. Blue
        // grows with y, which makes a picture read upside down differ.
        topDown += Bytes(2, '\0');
    }
    c.push_back({"bmp top-down", HandBmp(40, 24, 0, true, {}, topDown, 2, 3), image::kTypeBmp, "bmp", {}});

    c.push_back({"png rgb", QtWrite(pattern, "png"), image::kTypePng, "png", {}});
    c.push_back({"png rgba", QtWrite(Alpha(21, 11), "png"), image::kTypePng, "png", {}});
    c.push_back(
        {"png rgb16", QtWrite(pattern.convertToFormat(QImage::Format_RGBX64), "png"), image::kTypePng, "png", {}});
    c.push_back(
        {"png rgba16", QtWrite(Alpha(9, 9).convertToFormat(QImage::Format_RGBA64), "png"), image::kTypePng, "png", {}});
    c.push_back({"png grey8", QtWrite(Grey(19, 7), "png"), image::kTypePng, "png", {}});
    c.push_back({"png grey16",
                 QtWrite(Grey(19, 7).convertToFormat(QImage::Format_Grayscale16), "png"),
                 image::kTypePng,
                 "png",
                 {}});
    c.push_back({"png palette 1", QtWrite(Indexed(17, 5, 2), "png"), image::kTypePng, "png", {}});
    c.push_back({"png palette 2", QtWrite(Indexed(17, 5, 4), "png"), image::kTypePng, "png", {}});
    c.push_back({"png palette 4", QtWrite(Indexed(17, 5, 16), "png"), image::kTypePng, "png", {}});
    c.push_back({"png palette 8", QtWrite(Indexed(17, 5, 200), "png"), image::kTypePng, "png", {}});
    c.push_back({"png grey 1", HandPng(13, 4, PNG_COLOR_TYPE_GRAY, 1, false), image::kTypePng, "png", {}});
    c.push_back({"png grey 2", HandPng(13, 4, PNG_COLOR_TYPE_GRAY, 2, false), image::kTypePng, "png", {}});
    c.push_back({"png grey 4", HandPng(13, 4, PNG_COLOR_TYPE_GRAY, 4, false), image::kTypePng, "png", {}});
    c.push_back({"png grey+alpha", HandPng(13, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false), image::kTypePng, "png", {}});
    c.push_back(
        {"png grey+alpha 16", HandPng(13, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false), image::kTypePng, "png", {}});
    c.push_back({"png interlaced", HandPng(23, 17, PNG_COLOR_TYPE_RGB, 8, true), image::kTypePng, "png", {}});
    c.push_back(
        {"png palette 2 tRNS", HandPng(11, 6, PNG_COLOR_TYPE_PALETTE, 2, false, true), image::kTypePng, "png", {}});
    c.push_back({"png grey tRNS", HandPng(11, 6, PNG_COLOR_TYPE_GRAY, 8, false, true), image::kTypePng, "png", {}});

    c.push_back({"jpeg", QtWrite(Pattern(61, 43), "jpeg"), image::kTypeJpeg, "jpeg", {}});
    c.push_back({"jpeg grey", QtWrite(Grey(33, 17), "jpeg"), image::kTypeJpeg, "jpeg", {}});
    {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Qt's writer is used directly here because the progressive option must be set on it
        // before write.
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.write(Pattern(40, 30));
        c.push_back({"jpeg progressive",
                     Bytes(data.constData(), static_cast<std::size_t>(data.size())),
                     image::kTypeJpeg,
                     "jpeg",
                     {}});
    }

    c.push_back({"tiff rgb", QtWrite(pattern, "tiff", 0), image::kTypeTiff, "tiff", {}});
    c.push_back({"tiff lzw", QtWrite(pattern, "tiff", 1), image::kTypeTiff, "tiff", {}});
    c.push_back(
        {"tiff mono", QtWrite(pattern.convertToFormat(QImage::Format_Mono), "tiff", 0), image::kTypeTiff, "tiff", {}});
    c.push_back({"tiff grey", QtWrite(Grey(19, 7), "tiff", 1), image::kTypeTiff, "tiff", {}});
    c.push_back({"tiff palette", QtWrite(Indexed(13, 9, 200), "tiff", 1), image::kTypeTiff, "tiff", {}});
    c.push_back({"tiff min-is-white 1",
                 HandTiff({{1, PHOTOMETRIC_MINISWHITE, 21, 5}}, folder.File("w1.tif")),
                 image::kTypeTiff,
                 "tiff",
                 {}});
    c.push_back({"tiff min-is-white 8",
                 HandTiff({{8, PHOTOMETRIC_MINISWHITE, 7, 5}}, folder.File("w8.tif")),
                 image::kTypeTiff,
                 "tiff",
                 {}});
    // The pages hold 24, 27 and 4 pixels, so reading any page but the first already fails on the
    // pixel count.
    c.push_back({"tiff three pages",
                 HandTiff({{8, PHOTOMETRIC_MINISBLACK, 6, 4}, {1, PHOTOMETRIC_MINISBLACK, 9, 3}, {8, 1, 2, 2}},
                          folder.File("p3.tif")),
                 image::kTypeTiff,
                 "tiff",
                 {}});

    // GIFs from our writer, reshaped the ways other programs store them.
    DibHandle gifSource = MakeDib(
        29, 19, 8, [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 3) % 200); },
        [] {
            std::vector<std::uint32_t> p;
            for (int i = 0; i < 256; ++i) {
                // The product outgrows 24 bits from i = 85 on, and the mask keeps the top byte
                // clear.
                p.push_back(static_cast<std::uint32_t>((i * 0x030507) & 0xFFFFFF));
            }
            return p;
        }());
    Bytes gif;
    CHImgGif::Encode(gifSource, gif);
    c.push_back({"gif", gif, image::kTypeGif, "gif", {}});
    Bytes interlaced;
    CHImgGif::Encode(gifSource, interlaced, true);
    c.push_back({"gif interlaced", interlaced, image::kTypeGif, "gif", {}});
    Bytes old = gif;
    // Byte 4 is the 9 of the GIF89a signature; nothing else in the file changes.
    old[4] = '7';
    c.push_back({"gif 87a", old, image::kTypeGif, "gif", {}});
    // The global table moved into the image as a local one, behind a comment and an application block.
    const std::size_t tableEnd = 13 + 768;
    // Keeps the signature and the screen size, then clears the flag byte, which takes away the
    // global table. This and the cuts below rely on the encoder writing 256 colours of 3 bytes
    // right after the 13 header bytes, with the image directly behind.
    Bytes local = gif.substr(0, 10) + Bytes{0, 0, 0};
    // Both blocks end with a zero byte, and each part inside is preceded by its length: 3 for abc,
    // 11 for the application name, 3 for its data.
    local += Bytes{'!', '\xFE', 3, 'a', 'b', 'c', 0, '!', '\xFF', 11} + Bytes("NETSCAPE2.0") + Bytes{3, 1, 0, 0, 0};
    local += gif.substr(tableEnd, 10);
    // The last of the descriptor's ten bytes holds its flags: 0x80 announces a local table and the
    // low 7 means 2^(7 + 1) = 256 entries. The table has to follow at once, before the compressed
    // data.
    local.back() = '\x87';
    local += gif.substr(13, 768) + gif.substr(tableEnd + 10);
    c.push_back({"gif local table", local, image::kTypeGif, "gif", {}});
    // A second image after the first: only the first is read.
    DibHandle other = MakeDib(29, 19, 8, [](int, int) { return 5; });
    Bytes second;
    CHImgGif::Encode(other, second);
    // The first file loses its last byte, the trailer that would end the stream. The second
    // contributes its image onwards, including its own trailer, which closes the joined file.
    Bytes multi = gif.substr(0, gif.size() - 1) + second.substr(tableEnd, second.size() - tableEnd);
    c.push_back({"gif two images", multi, image::kTypeGif, "gif", {}});

    DibHandle icon4 = MakeDib(16, 16, 4, [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16); },
                              {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
                               0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
    Bytes ico;
    CHImgIco::Encode(icon4, ico);
    c.push_back({"ico 4", ico, image::kTypeIco, "ico", {}});
    Bytes ico8;
    // The index reaches 19 * 12 + 11 = 239 and is different for every pixel, since y stays below
    // 12.
    CHImgIco::Encode(MakeDib(20, 12, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 12 + y); }), ico8);
    c.push_back({"ico 8", ico8, image::kTypeIco, "ico", {}});
    Bytes ico1;
    CHImgIco::Encode(MakeDib(33, 7, 1, [](int x, int y) { return static_cast<std::uint32_t>((x ^ y) & 1); }), ico1);
    c.push_back({"ico 1", ico1, image::kTypeIco, "ico", {}});

    const QImage tga = Pattern(9, 6);
    const Bytes plain = HandTga(tga, 24, true, false, false);
    c.push_back({"tga top", plain, image::kTypeTga, "tga", {}});
    c.push_back({"tga bottom-up", HandTga(tga, 24, false, false, false), image::kTypeTga, "tga", {}});
    c.push_back({"tga 32", HandTga(tga, 32, false, false, false), image::kTypeTga, "tga", {}});
    // The mirrored file shows the same picture as plain, only stored right to left, so Qt is given
    // plain instead.
    c.push_back({"tga mirrored", HandTga(tga, 24, true, true, false), image::kTypeTga, "tga", plain});
    QImage runs(12, 5, QImage::Format_RGB32);
    runs.fill(qRgb(10, 20, 30));
    for (int x = 0; x < 12; x += 3) {
        runs.setPixel(x, 2, qRgb(x * 20, 200, 1));
    }
    // Stored from the bottom, this gives a run of 24 across two rows, then single raw pixels
    // between runs of two, and finally a run of 26 that crosses into the rows above. The twin is
    // the same picture uncompressed.
    c.push_back({"tga rle", HandTga(runs, 24, false, false, true), image::kTypeTga, "tga",
                 HandTga(runs, 24, false, false, false)});
    return c;
}

class CodecCrossCheck : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
};

} // namespace

// An unreadable file or a wrong pixel count ends the test, while differing pixels are reported and
// the loop goes on to the next file.
TEST_F(CodecCrossCheck, OurReadersEqualQtsPixelForPixel) {
    TempFolder folder;
    for (const CorpusFile& f : Corpus(folder)) {
        std::string reason;
        DibHandle ours = OurRead(f.bytes, f.type, reason);
        ASSERT_FALSE(ours.IsNull()) << f.name << ": " << reason;
        const QImage qt = QtRead(f.qtTwin.empty() ? f.bytes : f.qtTwin, f.qtFormat);
        ASSERT_FALSE(qt.isNull()) << f.name;
        const auto a = Pixels(ours);
        const auto b = Pixels(qt);
        // Must hold before the loop, which indexes b by the size of a; the mismatch call below
        // depends on it too.
        ASSERT_EQ(a.size(), b.size()) << f.name;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            differ += a[i] != b[i];
        }
        // The position counts in the order Pixels returns them. It is worked out only on failure,
        // when at least one pair differs.
        EXPECT_EQ(differ, 0u) << f.name << ": first at "
                              << (std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    }
}

TEST_F(CodecCrossCheck, ThreePagesAreCountedAndTheFirstIsRead) {
    TempFolder folder;
    // The widths 6, 9 and 2 all differ, so the display width alone tells which page was loaded.
    const Bytes three = HandTiff({{8, PHOTOMETRIC_MINISBLACK, 6, 4}, {1, 1, 9, 3}, {8, 1, 2, 2}}, folder.File("p.tif"));
    CHImg img;
    WriteFile(folder.File("three.tif"), three);
    ASSERT_TRUE(img.LoadFile(folder.File("three.tif"), image::kTypeTiff, nullptr));
    EXPECT_EQ(img.GetPageCount(), 3);
    EXPECT_EQ(img.GetDisplayWidth(), 6);
}

TEST_F(CodecCrossCheck, QtReadsWhatOurWritersWriteAsTheSource) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 256; ++i) {
        colours.push_back(static_cast<std::uint32_t>((i * 0x0B0703) & 0xFFFFFF));
    }
    const DibHandle rgb =
        MakeDib(31, 17, 24, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x081020 + y * 0x0F0301); });
    const DibHandle pal8 = MakeDib(
        31, 17, 8, [](int x, int y) { return static_cast<std::uint32_t>((x + y * 31) % 256); }, colours);
    const DibHandle pal4 = MakeDib(
        31, 17, 4, [](int x, int y) { return static_cast<std::uint32_t>((x * y) % 16); }, colours);
    const DibHandle grey8 = MakeDib(31, 17, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 8 + y); });
    const DibHandle grey4 = MakeDib(31, 17, 4, [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16); });
    const DibHandle mono = MakeDib(31, 17, 1, [](int x, int y) { return static_cast<std::uint32_t>((x * y) & 1); });
    struct Case {
        const char* name;
        // Held by reference, so the pictures above must outlive the table of cases.
        const DibHandle& dib;
        // The encoders have different parameter lists, PNG taking an extra pointer. The lambdas
        // below bring them to one shape so that a single loop can run them all.
        std::function<bool(const DibHandle&, Bytes&)> encode;
        const char* format;
    };
    auto bmp = [](const DibHandle& d, Bytes& o) { return CHImgBmp::Encode(d, o); };
    auto png = [](const DibHandle& d, Bytes& o) { return CHImgPng::Encode(d, nullptr, o); };
    auto tif = [](const DibHandle& d, Bytes& o) { return CHImgTiff::Encode(d, o); };
    auto gif = [](const DibHandle& d, Bytes& o) { return CHImgGif::Encode(d, o); };
    auto ico = [](const DibHandle& d, Bytes& o) { return CHImgIco::Encode(d, o); };
    auto tga = [](const DibHandle& d, Bytes& o) { return CHImgTga::Encode(d, o); };
    const Case cases[] = {
        {"bmp 24", rgb, bmp, "bmp"},           {"bmp 8", pal8, bmp, "bmp"},
        {"bmp 4", pal4, bmp, "bmp"},           {"bmp 1", mono, bmp, "bmp"},
        {"png 24", rgb, png, "png"},           {"png palette 8", pal8, png, "png"},
        {"png palette 4", pal4, png, "png"},   {"png grey 8", grey8, png, "png"},
        {"png grey 4", grey4, png, "png"},     {"png mono", mono, png, "png"},
        {"tiff 24", rgb, tif, "tiff"},         {"tiff palette 8", pal8, tif, "tiff"},
        {"tiff palette 4", pal4, tif, "tiff"}, {"tiff grey 8", grey8, tif, "tiff"},
        {"tiff mono", mono, tif, "tiff"},      {"gif 8", pal8, gif, "gif"},
        {"gif 4", pal4, gif, "gif"},           {"gif 1", mono, gif, "gif"},
        {"ico 8", pal8, ico, "ico"},           {"ico 4", pal4, ico, "ico"},
        {"ico 1", mono, ico, "ico"},           {"tga 24", rgb, tga, "tga"},
    };
    for (const Case& c : cases) {
        Bytes out;
        ASSERT_TRUE(c.encode(c.dib, out)) << c.name;
        if (std::string(c.format) == "tga") {
            // Added to the test's copy after encoding, as Qt would otherwise refuse the file.
            out += TgaFooter();
        }
        EXPECT_EQ(Pixels(QtRead(out, c.format)), Pixels(c.dib)) << c.name;
    }
    // A lossy file: Qt's decoder and ours agree on it.
    Bytes jpeg;
    std::string reason;
    ASSERT_TRUE(CHImgJpeg::Encode(rgb, JpegOptions{}, jpeg, reason));
    // The two decodings are compared with each other and not with rgb, because JPEG coding changes
    // pixel values.
    EXPECT_EQ(Pixels(QtRead(jpeg, "jpeg")), Pixels(CHImgJpeg::ReadMemory(U8(jpeg), jpeg.size(), reason)));
}

TEST_F(CodecCrossCheck, OurFilesReadBackUnchanged) {
    TempFolder folder;
    const DibHandle rgb =
        MakeDib(13, 9, 24, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x112233 + y * 0x050301); });
    const DibHandle pal = MakeDib(13, 9, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 9 + y); },
                                  {0xFF0000, 0x00FF00, 0x0000FF, 0x123456});
    // The extension decides the format for both saving and loading. PCX is covered here by our own
    // writer and reader alone, and JPEG is left out because it would not come back unchanged.
    const std::pair<const char*, const DibHandle*> cases[] = {
        {"a.bmp", &rgb}, {"b.bmp", &pal}, {"c.png", &rgb}, {"d.png", &pal}, {"e.tif", &rgb},
        {"f.tif", &pal}, {"g.gif", &pal}, {"h.ico", &pal}, {"i.pcx", &rgb}, {"j.tga", &rgb},
    };
    for (const auto& [name, dib] : cases) {
        CHImg img;
        // The image gets a copy, so the source stays available for the comparison and for the
        // cases that follow.
        ASSERT_TRUE(img.Attach(CHImg::CopyHandle(*dib)));
        const std::string path = folder.File(name);
        ASSERT_TRUE(img.SaveFile(path, GetImageFileType(path), JpegOptions(), nullptr)) << name << img.GetLastError();
        CHImg back(path, GetImageFileType(path), nullptr);
        ASSERT_FALSE(back.IsEmpty()) << name << back.GetLastError();
        EXPECT_EQ(Pixels(back.GetDib()), Pixels(*dib)) << name;
    }
}

TEST_F(CodecCrossCheck, MinIsWhiteTiffSavedAsPngReadsBackUnchanged) {
    TempFolder folder;
    // At 1 bit, 23 pixels leave one unused bit in the last byte of each row, which must not turn
    // up as a pixel.
    for (int bits : {1, 8}) {
        const Bytes tiff = HandTiff({{bits, PHOTOMETRIC_MINISWHITE, 23, 5}}, folder.File("w.tif"));
        CHImg img;
        WriteFile(folder.File("in.tif"), tiff);
        ASSERT_TRUE(img.LoadFile(folder.File("in.tif"), image::kTypeTiff, nullptr));
        const std::string png = folder.File("out.png");
        ASSERT_TRUE(img.SaveFile(png, image::kTypePng, JpegOptions(), nullptr));
        CHImg back(png, image::kTypePng, nullptr);
        EXPECT_EQ(Pixels(back.GetDib()), Pixels(img.GetDib())) << bits;
        // The comparison above only shows that saving and loading keep what was loaded. This one
        // ties the result to Qt's reading, so a picture inverted on load would be caught.
        EXPECT_EQ(Pixels(back.GetDib()), Pixels(QtRead(tiff, "tiff"))) << bits;
    }
}

TEST_F(CodecCrossCheck, ResolutionsBeyondTheHeaderAreCutToIt) {
    // A one-pixel grey TIFF claiming the resolution in the unit.
    auto tiffOf = [](const std::string& path, float resolution, int unit) {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        EXPECT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit);
        std::uint8_t pixel = 7;
        TIFFWriteScanline(t, &pixel, 0, 0);
        TIFFClose(t);
        return ReadFile(path);
    };
    struct Case {
        const char* name;
        float resolution;
        int unit;
        std::int32_t pelsPerMeter;
    };
    // Expected values are dots per metre: 300 / 0.0254 is 11811 and 118 per cm is 11800. The two
    // huge ones exceed a signed 32-bit field and must stop at INT32_MAX. Zero stays zero. Without
    // a unit the stored number is ignored and 3937 is expected, which equals 100 dpi.
    const Case cases[] = {
        {"300 dpi", 300, RESUNIT_INCH, 11811},
        {"118 per cm", 118, RESUNIT_CENTIMETER, 11800},
        {"2e8 dpi", 2e8f, RESUNIT_INCH, INT32_MAX},
        {"2e9 per cm", 2e9f, RESUNIT_CENTIMETER, INT32_MAX},
        {"none", 0, RESUNIT_INCH, 0},
        {"no unit", 2e8f, RESUNIT_NONE, 3937},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const Bytes file = tiffOf(folder.File("r.tif"), c.resolution, c.unit);
        std::string reason;
        int pages = 0;
        DibHandle dib = CHImgTiff::ReadBytes(U8(file), file.size(), pages, 0, reason);
        ASSERT_FALSE(dib.IsNull()) << c.name << ": " << reason;
        // The header is checked directly in the DIB, the place where the 32-bit limit applies.
        const BITMAPINFOHEADER h = image::ReadInfoHeader(dib.Lock());
        EXPECT_EQ(h.biXPelsPerMeter, c.pelsPerMeter) << c.name;
        EXPECT_EQ(h.biYPelsPerMeter, c.pelsPerMeter) << c.name;
    }
}
