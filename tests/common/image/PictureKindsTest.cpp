// Well-formed pictures of kinds the codecs do not read are refused by their kind, and pictures of a colour
// table are saved in the true-colour formats as their 24-bit copies.
#include "common/image/ImageFileType.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace imagetest;

namespace {

void PutLe16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    PutLe16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
    PutLe16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A 2 x 2 PCX of one plane of the given bits, its lines stored plainly, with a 256-colour table at the end.
Bytes Pcx(int bits) {
    Bytes b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = static_cast<char>(bits);
    PutLe16(b, 8, 1);
    PutLe16(b, 10, 1);
    b[65] = 1;
    PutLe16(b, 66, 2);
    b += Bytes{'\x01', '\x02', '\x03', '\x04'};
    b += '\x0C' + Bytes(768, '\x40');
    return b;
}

// A 2 x 2 TGA of 8-bit pixels: colour-mapped (with a map of two entries) or grey.
Bytes Tga(bool mapped) {
    Bytes b(18, '\0');
    b[1] = mapped ? 1 : 0;
    b[2] = mapped ? 1 : 3;
    if (mapped) {
        PutLe16(b, 5, 2);
        b[7] = 24;
    }
    PutLe16(b, 12, 2);
    PutLe16(b, 14, 2);
    b[16] = 8;
    if (mapped) {
        b += Bytes{'\x00', '\x00', '\xFF', '\xFF', '\x00', '\x00'};
    }
    return b + Bytes{'\x00', '\x01', '\x01', '\x00'};
}

// An icon of one entry holding the image bytes.
Bytes Icon(const Bytes& image) {
    Bytes b(22, '\0');
    PutLe16(b, 2, 1);
    PutLe16(b, 4, 1);
    b[6] = 2;
    b[7] = 2;
    PutLe32(b, 14, static_cast<std::uint32_t>(image.size()));
    PutLe32(b, 18, 22);
    return b + image;
}

// The bitmap of a 2 x 2 icon of 32 bits a pixel with its mask.
Bytes TrueColourIconImage() {
    Bytes b(40, '\0');
    PutLe32(b, 0, 40);
    PutLe32(b, 4, 2);
    PutLe32(b, 8, 4);
    PutLe16(b, 12, 1);
    PutLe16(b, 14, 32);
    return b + Bytes(2 * 2 * 4, '\x7F') + Bytes(2 * 4, '\0');
}

struct UnsupportedFile {
    const char* name;
    int type;
    Bytes bytes;
    const char* kind;
};

TEST(PictureKinds, AWellFormedFileOfAKindNotReadIsRefusedByItsKind) {
    EnsureQtApp();
    const UnsupportedFile files[] = {
        {"palette.pcx", image::kTypePcx, Pcx(8), "8位调色板PCX"},
        {"mono.pcx", image::kTypePcx, Pcx(1), "1位PCX"},
        {"mapped.tga", image::kTypeTga, Tga(true), "调色板TGA"},
        {"grey.tga", image::kTypeTga, Tga(false), "灰度TGA"},
        {"png.ico", image::kTypeIco, Icon(QtWrite(Pattern(2, 2), "png")), "PNG图标"},
        {"true-colour.ico", image::kTypeIco, Icon(TrueColourIconImage()), "32位真彩色图标"},
    };
    TempFolder folder;
    for (const UnsupportedFile& file : files) {
        ui::MessageBoxSeam messages;
        const std::string path = folder.File(file.name);
        WriteFile(path, file.bytes);
        CHImg img;
        EXPECT_FALSE(img.LoadFile(path, file.type, nullptr)) << file.name;
        EXPECT_EQ(img.GetLastError(), std::string("不支持的图象类型：") + file.kind) << file.name;
        EXPECT_TRUE(messages.Shown().empty()) << file.name << ": " << messages.Last().text;
    }
}

// A 2 x 2 TIFF of the samples: four 16-bit inks (CMYK) or three 32-bit floating-point colours.
Bytes KindTiff(const std::string& path, bool cmyk) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(t, nullptr);
    const int samples = cmyk ? 4 : 3;
    const int bits = cmyk ? 16 : 32;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, cmyk ? SAMPLEFORMAT_UINT : SAMPLEFORMAT_IEEEFP);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(2 * samples * bits / 8), 0x20);
    for (std::uint32_t y = 0; y < 2; ++y) {
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return ReadFile(path);
}

// Well-formed TIFF pictures of kinds the reader gives no colours of, and a WebP picture, are named, not called
// damaged; a picture of no known kind is never refused with an empty reason.
TEST(PictureKinds, TiffKindsAndWebPAreRefusedByName) {
    EnsureQtApp();
    TempFolder folder;
    const struct {
        std::string name;
        std::string kind;
    } files[] = {
        {"cmyk16.tif", "16位CMYK TIFF"},
        {"float.tif", "32位浮点RGB TIFF"},
        {"photo.webp", "WebP"},
        {"photo.heic", "HEIC"},
    };
    KindTiff(folder.File("cmyk16.tif"), true);
    KindTiff(folder.File("float.tif"), false);
    WriteFile(folder.File("photo.webp"), Bytes("RIFF\x1a\x00\x00\x00WEBPVP8 ", 16) + Bytes(14, '\0'));
    WriteFile(folder.File("photo.heic"), Bytes(32, '\0'));
    for (const auto& file : files) {
        ui::MessageBoxSeam messages;
        const std::string path = folder.File(file.name);
        CHImg img;
        EXPECT_FALSE(img.LoadFile(path, GetImageFileType(path), nullptr)) << file.name;
        EXPECT_EQ(img.GetLastError(), "不支持的图象类型：" + file.kind) << file.name;
        EXPECT_TRUE(messages.Shown().empty()) << file.name << ": " << messages.Last().text;
    }
}

TEST(PictureKinds, APictureOfAColourTableIsSavedAsTrueColourPcxAndTga) {
    EnsureQtApp();
    TempFolder folder;
    for (const int bits : {1, 4, 8}) {
        for (const auto& [type, extension] : {std::pair{image::kTypePcx, ".pcx"}, std::pair{image::kTypeTga, ".tga"}}) {
            const std::string label = std::to_string(bits) + extension;
            const DibHandle dib = MakeDib(3, 2, bits, [bits](int x, int y) { return (x + y * 3) % (1u << bits); });
            CHImg img;
            ASSERT_TRUE(img.Attach(DibHandle::FromBytes(dib.Lock(), dib.Size()))) << label;
            const std::string path = folder.File("saved" + std::to_string(bits) + extension);
            ui::MessageBoxSeam messages;
            EXPECT_TRUE(img.SaveFile(path, type, JpegOptions(), nullptr)) << label << ": " << img.GetLastError();
            EXPECT_TRUE(messages.Shown().empty()) << label;
            CHImg back;
            ASSERT_TRUE(back.LoadFile(path, type, nullptr)) << label << ": " << back.GetLastError();
            EXPECT_EQ(Pixels(back.GetDib()), Pixels(dib)) << label;
        }
    }
}

} // namespace
