// Damaged and hostile files: every reader refuses them with an empty image and a reason.
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgIco.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "common/image/codecs/CHImgPcx.h"
#include "common/image/codecs/CHImgPng.h"
#include "common/image/codecs/CHImgTga.h"
#include "common/image/codecs/CHImgTiff.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace imagetest;

namespace {

using Reader = std::function<DibHandle(const Bytes&, std::string&)>;

// A block refused by ReadBytes keeps that reason. An accepted one is also decoded through CHImg,
// and the error from there replaces the reason, so the tests see both stages as one reader.
DibHandle ReadBmp(const Bytes& b, std::string& reason) {
    DibHandle dib = CHImgBmp::ReadBytes(U8(b), b.size(), reason);
    if (dib.IsNull()) {
        return dib;
    }
    auto decoded = CHImg::CHImgFromDIB(dib);
    reason = decoded->GetLastError();
    return decoded->Detach();
}
DibHandle ReadGif(const Bytes& b, std::string& reason) {
    return CHImgGif::ReadBytes(U8(b), b.size(), reason);
}
DibHandle ReadIco(const Bytes& b, std::string& reason) {
    int count = 0;
    return CHImgIco::ReadBytes(U8(b), b.size(), count, 0, reason);
}
DibHandle ReadPcx(const Bytes& b, std::string& reason) {
    return CHImgPcx::ReadBytes(U8(b), b.size(), nullptr, reason);
}
DibHandle ReadTga(const Bytes& b, std::string& reason) {
    return CHImgTga::ReadBytes(U8(b), b.size(), reason);
}
DibHandle ReadJpeg(const Bytes& b, std::string& reason) {
    return CHImgJpeg::ReadMemory(U8(b), b.size(), reason);
}
DibHandle ReadPng(const Bytes& b, std::string& reason) {
    return CHImgPng::ReadBytes(U8(b), b.size(), nullptr, reason);
}
DibHandle ReadTiff(const Bytes& b, std::string& reason) {
    int count = 0;
    return CHImgTiff::ReadBytes(U8(b), b.size(), count, 0, reason);
}

// A failed encode is reported but does not stop the test, and whatever out holds is returned.
Bytes Encoded(const std::function<bool(const DibHandle&, Bytes&)>& encode, const DibHandle& dib) {
    Bytes out;
    EXPECT_TRUE(encode(dib, out));
    return out;
}

// A PNG whose header names another size, with its checksum made right again.
Bytes PngOfSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    // Width and height are big-endian at 16 and 20, after the 8-byte signature and the chunk's
    // length and type. 70000 is written as 00 01 11 70.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    // The checksum covers the 4-byte chunk type and its 13 data bytes, 17 from offset 12, and is
    // stored right behind them at 29. Left stale, it would make the file a damaged one rather than
    // one that is too large.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    return png;
}

// One format's reader with a file it accepts and copies whose size fields are too big. tooLarge
// may be empty, and then only the cutting test uses the format.
struct Hostile {
    const char* name;
    Reader read;
    Bytes valid;
    std::size_t mustKeep; // truncating below this many bytes is refused
    std::vector<std::pair<const char*, Bytes>> tooLarge;
};

// Each valid file is encoded from one of two small bitmaps. The oversized variants are copies with
// only the size fields changed (and the checksum for PNG), so their data is still that of the
// small picture.
std::vector<Hostile> Cases() {
    EnsureQtApp();
    const DibHandle rgb =
        MakeDib(7, 5, 24, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x203040 + y * 0x0A0B0C); });
    const DibHandle pal = MakeDib(9, 6, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 20 + y); });
    std::vector<Hostile> cases;

    Bytes bmp = Encoded([](const DibHandle& d, Bytes& o) { return CHImgBmp::Encode(d, o); }, rgb);
    Bytes wideBmp = bmp;
    // Behind the 14-byte file header, the width is at 18 and the height at 22.
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(wideBmp.data()) + 18, 70000);
    Bytes squareBmp = bmp;
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(squareBmp.data()) + 18, 65535);
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(squareBmp.data()) + 22, 65535);
    cases.push_back({"bmp", ReadBmp, bmp, bmp.size(), {{"wide", wideBmp}, {"square", squareBmp}}});

    Bytes gif = Encoded([](const DibHandle& d, Bytes& o) { return CHImgGif::Encode(d, o); }, pal);
    Bytes bigGif = gif;
    // The image descriptor follows the 6-byte signature, the 7-byte screen descriptor and a table
    // of 256 * 3 bytes. This offset holds only for 8-bit pictures such as pal. The picture's width
    // and height are at 5 to 8 within it.
    const std::size_t descriptor = 13 + 768;
    bigGif[descriptor + 5] = bigGif[descriptor + 6] = bigGif[descriptor + 7] = bigGif[descriptor + 8] = '\xFF';
    // The picture is complete without the trailer.
    cases.push_back({"gif", ReadGif, gif, gif.size() - 1, {{"65535 square", bigGif}}});

    Bytes ico = Encoded([](const DibHandle& d, Bytes& o) { return CHImgIco::Encode(d, o); }, pal);
    cases.push_back({"ico", ReadIco, ico, ico.size(), {}});

    Bytes pcx;
    CHImgPcx::Encode(rgb, nullptr, pcx);
    Bytes bigPcx = pcx;
    // These are the last column and row. Counted from 0, a value of 65535 means 65536 pixels, one
    // more than in the other formats.
    bigPcx[8] = bigPcx[9] = bigPcx[10] = bigPcx[11] = '\xFF';
    cases.push_back({"pcx", ReadPcx, pcx, pcx.size(), {{"65536 square", bigPcx}}});

    Bytes tga = Encoded([](const DibHandle& d, Bytes& o) { return CHImgTga::Encode(d, o); }, rgb);
    Bytes bigTga = tga;
    bigTga[12] = bigTga[13] = bigTga[14] = bigTga[15] = '\xFF';
    cases.push_back({"tga", ReadTga, tga, tga.size(), {{"65535 square", bigTga}}});

    Bytes jpeg;
    std::string reason;
    CHImgJpeg::Encode(rgb, JpegOptions{}, jpeg, reason);
    Bytes bigJpeg = jpeg;
    // Looks for the baseline frame marker. Two length bytes and one precision byte follow it, so
    // height and width begin at 5. An encoder writing another kind of frame would need another
    // marker here.
    const std::size_t sof = bigJpeg.find("\xFF\xC0");
    bigJpeg[sof + 5] = bigJpeg[sof + 6] = bigJpeg[sof + 7] = bigJpeg[sof + 8] = '\xFF';
    cases.push_back({"jpeg", ReadJpeg, jpeg, jpeg.size(), {{"65535 square", bigJpeg}}});

    Bytes png;
    CHImgPng::Encode(rgb, nullptr, png);
    cases.push_back({"png",
                     ReadPng,
                     png,
                     png.size(),
                     {{"wide", PngOfSize(png, 70000, 5)}, {"square", PngOfSize(png, 60000, 60000)}}});

    Bytes tiff = Encoded([](const DibHandle& d, Bytes& o) { return CHImgTiff::Encode(d, o); }, rgb);
    cases.push_back({"tiff", ReadTiff, tiff, tiff.size(), {}});
    return cases;
}

} // namespace

TEST(CodecHostile, CutFilesGiveAnEmptyImageAndAReason) {
    ui::MessageBoxSeam quiet;
    for (const Hostile& c : Cases()) {
        std::string reason;
        // The whole file must decode first; otherwise the refusals below would prove nothing about
        // the cut.
        ASSERT_FALSE(c.read(c.valid, reason).IsNull()) << c.name << " whole: " << reason;
        // Tries each shorter length, from the empty file up to one byte below mustKeep.
        for (std::size_t cut = 0; cut < c.mustKeep; ++cut) {
            // Cleared so that a reason left by the previous cut cannot satisfy the check.
            reason.clear();
            DibHandle dib = c.read(c.valid.substr(0, cut), reason);
            EXPECT_TRUE(dib.IsNull()) << c.name << " cut at " << cut << " of " << c.valid.size();
            EXPECT_EQ(reason, "图象文件已损坏！") << c.name << " cut at " << cut;
        }
    }
}

TEST(CodecHostile, HugeSizesAreRefusedBeforeAllocating) {
    ui::MessageBoxSeam quiet;
    for (const Hostile& c : Cases()) {
        for (const auto& [what, bytes] : c.tooLarge) {
            std::string reason;
            EXPECT_TRUE(c.read(bytes, reason).IsNull()) << c.name << " " << what;
            // The exact text matters: these files also hold far too little data for their stated
            // size, so the message for damage would mean that the size was not what stopped the
            // reader.
            EXPECT_EQ(reason, "图象尺寸超出限制！") << c.name << " " << what;
        }
    }
}

TEST(CodecHostile, RunsAndCodesStayInsideTheirLine) {
    // A PCX run longer than the rest of its line, a TGA run longer than the picture, a GIF code past the
    // table: each decodes without writing past its bitmap.
    const DibHandle rgb = MakeDib(3, 1, 24, [](int, int) { return 0x010203; });
    Bytes pcx;
    CHImgPcx::Encode(rgb, nullptr, pcx);
    // Keeps the header alone, so that the runs below are the only picture data.
    pcx.resize(128);
    // Each FF starts a run of 63, while the line has three planes of 4 bytes. The first run alone
    // covers all 12, so each channel is 9 and the values 8 and 7 never show.
    pcx += Bytes{'\xFF', 9, '\xFF', 8, '\xFF', 7};
    std::string reason;
    DibHandle cut = CHImgPcx::ReadBytes(U8(pcx), pcx.size(), nullptr, reason);
    ASSERT_FALSE(cut.IsNull()) << reason;
    EXPECT_EQ(Pixels(cut), std::vector<std::uint32_t>(3, 0x090909u));

    // Type 10 is run-length coded true colour. The packet byte FF means 128 pixels where the
    // picture has 3; the bytes 1, 2, 3 are blue, green and red, hence 0x030201.
    Bytes tga = Bytes{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0x20} + Bytes{'\xFF', 1, 2, 3};
    DibHandle run = CHImgTga::ReadBytes(U8(tga), tga.size(), reason);
    ASSERT_FALSE(run.IsNull()) << reason;
    EXPECT_EQ(Pixels(run), std::vector<std::uint32_t>(3, 0x030201u));

    // Minimum code size 2, then a code far past the free ones: the picture stops there.
    Bytes gif = Bytes("GIF89a") + Bytes{2, 0, 1, 0, 0, 0, 0} + Bytes{',', 0, 0, 0, 0, 2, 0, 1, 0, 0} +
                Bytes{2, 2, '\x7C', 0x00, 0} + ";";
    DibHandle stopped = CHImgGif::ReadBytes(U8(gif), gif.size(), reason);
    ASSERT_FALSE(stopped.IsNull()) << reason;
    // Only the size is checked, not what the undecoded pixels contain.
    EXPECT_EQ(Pixels(stopped).size(), 2u);
}

TEST(CodecHostile, ColourMapOfATrueColourTgaIsSkipped) {
    // Type 2 with a map of three 24-bit entries before its one row of two pixels.
    const Bytes tga =
        Bytes{0, 1, 2, 0, 0, 3, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20} + Bytes(9, '\x77') + Bytes{1, 2, 3, 4, 5, 6};
    std::string reason;
    DibHandle dib = CHImgTga::ReadBytes(U8(tga), tga.size(), reason);
    ASSERT_FALSE(dib.IsNull()) << reason;
    EXPECT_EQ(Pixels(dib), (std::vector<std::uint32_t>{0x030201u, 0x060504u}));
}
