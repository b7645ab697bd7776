// Well-formed pictures of kinds the codecs do not read are refused by their kind, and pictures of a colour
// table are saved in the true-colour formats as their 24-bit copies.
#include "common/image/ImageFileType.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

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
