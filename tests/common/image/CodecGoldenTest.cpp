// The writers against bytes built here from the file layouts, apart from the writers' own code.
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgIco.h"
#include "common/image/codecs/CHImgPcx.h"
#include "common/image/codecs/CHImgTga.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace imagetest;

namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12. Le16 in the test support
// header is the reverse.
Bytes Le16s(std::uint16_t v) {
    return Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
Bytes Le32s(std::uint32_t v) {
    return Le16s(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16s(static_cast<std::uint16_t>(v >> 16));
}

// Builds the 40-byte info header with one plane and no compression. The ppm value is written for
// both axes, and h goes in as given, which is how the icon test passes a doubled height.
Bytes InfoHeader(int w, int h, int bits, std::uint32_t sizeImage, std::int32_t ppm, std::uint32_t used) {
    return Le32s(40) + Le32s(static_cast<std::uint32_t>(w)) + Le32s(static_cast<std::uint32_t>(h)) + Le16s(1) +
           Le16s(static_cast<std::uint16_t>(bits)) + Le32s(0) + Le32s(sizeImage) +
           Le32s(static_cast<std::uint32_t>(ppm)) + Le32s(static_cast<std::uint32_t>(ppm)) + Le32s(used) + Le32s(0);
}

// The colour table and rows of a bitmap, as they stand in its block.
Bytes TableAndRows(const DibHandle& dib) {
    // Skips the 40-byte info header. Taken from the source bitmap, these bytes check that a writer
    // copies the table and rows unchanged, while the headers around them are built by hand.
    return Bytes(dib.Bytes().substr(40));
}

// A reference LZW coder written from the format's description: a map for the dictionary, a clear code
// first, the code width growing once a code of the next width has been handed out, a clear code at once
// after the first code sent with a full table, and the end code at the last width.
Bytes ReferenceLzw(const std::vector<int>& pixels, int minCode) {
    // pixels must hold at least one value, since the first is read before the loop, and each value
    // must be below 1 << minCode to stay clear of the two control codes.
    Bytes data;
    std::uint32_t acc = 0;
    int accBits = 0;
    int width = minCode + 1;
    auto put = [&](int code) {
        // Codes are packed from the lowest bit up. Fewer than 8 bits stay behind between calls, so
        // with codes of at most 12 bits the accumulator never holds more than 19.
        acc |= static_cast<std::uint32_t>(code) << accBits;
        accBits += width;
        while (accBits >= 8) {
            data.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            accBits -= 8;
        }
    };
    const int clear = 1 << minCode;
    std::map<std::pair<int, int>, int> dict;
    // The codes clear and clear + 1 (the end code) are reserved, so strings start at clear + 2.
    // With minCode 2 that means clear 4, end 5, first string 6, and codes 3 bits wide.
    int next = clear + 2;
    put(clear);
    int current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int p = pixels[i];
        auto found = dict.find({current, p});
        if (found != dict.end()) {
            current = found->second;
            continue;
        }
        // The longest known string goes out at the present width. Any change of width below counts
        // from the next code on.
        put(current);
        // 4096 stands for no entry handed out because the table is full. It equals 1 << 12, so the
        // width test below also catches this case and leads to the clear code.
        int handed = 4096;
        if (next < 4096) {
            dict[{current, p}] = next;
            handed = next++;
        }
        current = p;
        // With minCode 2 the width starts at 3; handing out entry 8, which is 1 << 3, makes the
        // following codes 4 bits wide.
        if (handed == (1 << width)) {
            if (width == 12) {
                // The clear code must go out before width is reset, because the decoder still
                // reads 12 bits at this point.
                put(clear);
                dict.clear();
                next = clear + 2;
                width = minCode + 1;
            } else {
                ++width;
            }
        }
    }
    // The loop sends a string only when the next pixel breaks it, so the last one is still pending
    // here.
    put(current);
    put(clear + 1);
    // The unfinished last byte is filled up with zero bits.
    if (accBits > 0) {
        data.push_back(static_cast<char>(acc & 0xFF));
    }
    Bytes blocks;
    blocks.push_back(static_cast<char>(minCode));
    // Code bytes travel in blocks of at most 255, each after its length: 600 bytes become blocks
    // of 255, 255 and 90. The zero byte after the loop ends the chain.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        blocks.push_back(static_cast<char>(n));
        blocks += data.substr(at, n);
    }
    blocks.push_back('\0');
    return blocks;
}

} // namespace

// Three 24-bit pixels take 9 bytes, padded to 12, so the two rows make the 24 in the sizes. The
// pixel data begins at 14 + 40 = 54.
TEST(CodecGolden, BitmapFileIsTheFileHeaderAndTheBlock) {
    DibHandle dib = MakeDib(3, 2, 24, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x102030 + y); });
    Bytes out;
    ASSERT_TRUE(CHImgBmp::Encode(dib, out));
    const Bytes expected = Bytes("BM") + Le32s(14 + 40 + 24) + Le32s(0) + Le32s(54) +
                           InfoHeader(3, 2, 24, 24, 3937, 0) + TableAndRows(dib);
    EXPECT_EQ(out, expected);
    DibHandle indexed = MakeDib(5, 2, 4, [](int x, int) { return x; });
    // The same buffer is used again, so this also shows that Encode replaces its contents: an
    // appended file would still have 54 at offset 10 instead of 118.
    ASSERT_TRUE(CHImgBmp::Encode(indexed, out));
    EXPECT_EQ(Le32s(Le32(out, 10)), Le32s(14 + 40 + 16 * 4));
}

TEST(CodecGolden, TgaIsTheHeaderAndUnpaddedRowsTopFirst) {
    DibHandle dib =
        MakeDib(3, 2, 24, [](int x, int y) { return static_cast<std::uint32_t>((x + 1) * 0x010203 + y * 0x40); });
    Bytes out;
    ASSERT_TRUE(CHImgTga::Encode(dib, out));
    // The 18-byte header has type 2, uncompressed true colour, and 0x20 in its last byte for rows
    // from the top. The bitmap stores its rows from the bottom, so the writer has to turn them
    // round.
    Bytes expected = Bytes{0, 0, 2, 0, 0, 0, 0, 0} + Le16s(0) + Le16s(0) + Le16s(3) + Le16s(2) + Bytes{24, 0x20};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The same formula as the bitmap's, written out as blue, green, red. Pixel (0, 1) is
            // 0x010243 and gives 43 02 01.
            const std::uint32_t c = static_cast<std::uint32_t>((x + 1) * 0x010203 + y * 0x40);
            expected +=
                Bytes{static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>(c >> 16)};
        }
    }
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(CHImgTga::Encode(MakeDib(2, 2, 8, [](int, int) { return 0; }), out)) << "24 bits only";
}

TEST(CodecGolden, IconsCarryAPaddedMaskOfTheirWidth) {
    for (const auto& [w, h, bits] : {std::tuple{8, 8, 1}, std::tuple{17, 5, 4}, std::tuple{32, 3, 8}}) {
        DibHandle dib =
            MakeDib(w, h, bits, [bits](int x, int y) { return static_cast<std::uint32_t>((x + y) % (1 << bits)); });
        Bytes out;
        ASSERT_TRUE(CHImgIco::Encode(dib, out)) << w;
        const std::uint32_t colours = 1u << bits;
        const std::uint32_t stride = static_cast<std::uint32_t>(image::DibStride(w, bits));
        // One bit per pixel, each row filled up to 32 bits: a width of 17 gives (17 + 31) / 32 * 4
        // = 4 bytes a row, so 20 bytes for 5 rows.
        const std::uint32_t mask = static_cast<std::uint32_t>((w + 31) / 32 * 4 * h);
        const std::uint32_t total = 40 + colours * 4 + stride * h + mask;
        // The directory's colour count is a single byte, so 256 colours are written as 0. The
        // image starts at 22, after a 6-byte header and one 16-byte entry. The info header's
        // height is doubled because it counts the colour rows and the mask rows together.
        const Bytes expected = Le16s(0) + Le16s(1) + Le16s(1) +
                               Bytes{static_cast<char>(w), static_cast<char>(h), static_cast<char>(colours & 0xFF), 0} +
                               Le16s(0) + Le16s(static_cast<std::uint16_t>(bits)) + Le32s(total) + Le32s(22) +
                               InfoHeader(w, h * 2, bits, stride * h, 0, 0) + TableAndRows(dib) + Bytes(mask, '\0');
        EXPECT_EQ(out, expected) << w;
    }
}

TEST(CodecGolden, PcxPadsAnOddWidthAndCodesRunsPlaneByPlane) {
    // The equal top pixels give a run in each plane. The bottom row has different reds, among them
    // 0xFA, which is too large to stand as a plain byte.
    const std::uint32_t top[3] = {0x05C807, 0x05C807, 0x05C807};
    const std::uint32_t bottom[3] = {0x010900, 0x020900, 0xFA0900};
    DibHandle dib = MakeDib(3, 2, 24, [&](int x, int y) { return y == 0 ? top[x] : bottom[x]; });
    Bytes out;
    ASSERT_TRUE(CHImgPcx::Encode(dib, nullptr, out));
    Bytes header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // The format stores the last column and row, so a 3 by 2 picture has 2 and 1 here.
    header.replace(8, 2, Le16s(2));
    header.replace(10, 2, Le16s(1));
    // The product lies just below 100, so rounding instead of truncating would give a different
    // byte.
    header.replace(12, 2, Le16s(99)); // trunc(3937 x 0.0254000508)
    header.replace(14, 2, Le16s(99));
    header[65] = 3;
    // Each plane's line is padded from 3 to 4 bytes.
    header.replace(66, 2, Le16s(4));
    header.replace(68, 2, Le16s(1));
    // A run is 0xC0 plus its length, then the value; a single byte from 0xC0 up needs a run of
    // one, hence C1 FA. Padding joins a run when it matches: the last blue line is three zeros and
    // a zero pad, coded as C4 00.
    const Bytes rows =
        Bytes{'\xC3', 5, 0, '\xC3', '\xC8', 0, '\xC3', 7, 0} + Bytes{1, 2, '\xC1', '\xFA', 0, '\xC3', 9, 0, '\xC4', 0};
    EXPECT_EQ(out, header + rows);
}

TEST(CodecGolden, GifWithTheReferenceCoderAtEveryDepth) {
    // A fixed seed gives the same pictures on each run, so a failure can be repeated.
    std::mt19937 random(19);
    struct Case {
        int w;
        int h;
        int bits;
    };
    // The 8-bit noise fills the dictionary several times over.
    for (const Case c : {Case{9, 4, 1}, Case{31, 7, 4}, Case{200, 100, 8}}) {
        std::vector<int> values(static_cast<std::size_t>(c.w * c.h));
        for (int& v : values) {
            v = static_cast<int>(random() % (1u << c.bits));
            if (c.bits == 8 && random() % 3 == 0) {
                v = 1; // some repeats, so strings grow too
            }
        }
        DibHandle dib =
            MakeDib(c.w, c.h, c.bits, [&](int x, int y) { return values[static_cast<std::size_t>(y * c.w + x)]; });
        Bytes out;
        ASSERT_TRUE(CHImgGif::Encode(dib, out)) << c.bits;
        const int b = c.bits;
        // The flag byte announces a colour table and holds the depth less one twice: 0x80, 0xB3
        // and 0xF7 for 1, 4 and 8 bits.
        Bytes expected = Bytes("GIF89a") + Le16s(static_cast<std::uint16_t>(c.w)) +
                         Le16s(static_cast<std::uint16_t>(c.h)) +
                         Bytes{static_cast<char>(0x80 + (b - 1) * 16 + (b - 1)), 0, 0};
        // The same grey ramp that MakeDib writes when it is given no palette; the two must change
        // together.
        const int step = b == 1 ? 255 : b == 4 ? 17 : 1;
        for (int i = 0; i < (1 << b); ++i) {
            expected += Bytes(3, static_cast<char>(i * step));
        }
        expected += Bytes(",") + Le16s(0) + Le16s(0) + Le16s(static_cast<std::uint16_t>(c.w)) +
                    Le16s(static_cast<std::uint16_t>(c.h)) + Bytes{0};
        // A GIF's minimum code size is 2 even for two colours, so 1-bit pixels are coded with
        // clear code 4. The pixels go in without row padding, from the top.
        expected += ReferenceLzw(values, std::max(b, 2)) + ";";
        EXPECT_EQ(out, expected) << c.bits;
        // The data holds a clear code past the first when the dictionary filled up; it decodes back.
        std::string reason;
        DibHandle back = CHImgGif::ReadBytes(U8(out), out.size(), reason);
        EXPECT_EQ(Pixels(back), Pixels(dib)) << c.bits;
    }
}
