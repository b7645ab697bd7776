/*
 * Exercises the CHImg picture class and the bitmap functions around it, mostly on small bitmaps
 * built in memory. A block enters an image through Attach, CHImgFromDIB, CHImgCopy or a decoder;
 * an operation such as a turn or a zoom then yields a new handle or image, whose pixels are
 * compared with expected values. An operation that can't be done gives a null handle or pointer,
 * so many tests check for that as well. Watch the direction of y: MakeDib and Pixels work from the
 * top row down, while GetPixelIndex and GetPixelColor count from the bottom row up.
 */
#include "common/image/CHImg.h"

#include "common/image/DibPaint.h"
#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"
#include "platform/gdi/MemoryDc.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// The colour of picture pixel (x, y), y from the top, through the image's own pixel access.
std::uint32_t At(const CHImg& img, int x, int y) {
    // The image counts rows from the bottom, so y is turned round: in a picture 3 rows high, y = 0
    // asks for row 2.
    return img.GetPixelColor(img.GetDib().Lock(), x, img.GetDisplayHeight() - 1 - y);
}

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// Counts the pixels a "draw" of the picture leaves in the colour.
std::unique_ptr<CHImg> Adopt(DibHandle dib) {
    // The handle is moved on, so the caller gives it up. This turns the bare handles that
    // RotateQuarter, Zoom and others return into images whose size and pixels can be read.
    return CHImg::CHImgCopy(std::move(dib));
}

// The plain serialisation of the form document's archive, as the image uses it.
struct ByteArchive {
    // One flag chooses the direction, so the same Serialize call writes when it is true and reads
    // when it is false.
    bool storing = true;
    std::string data;
    // Read position. The readers compare what is left before they move it, so it never passes the
    // end and the unsigned data.size() - at can't wrap round.
    std::size_t at = 0;
    bool IsStoring() const { return storing; }
    void WriteInt32(std::int32_t v) { image::AppendLe32(data, static_cast<std::uint32_t>(v)); }
    void WriteBytes(const void* p, std::size_t n) { data.append(static_cast<const char*>(p), n); }
    std::int32_t ReadInt32() {
        if (data.size() - at < 4) {
            // A number cut short uses up the rest of the data and reads as 0, so nothing after it
            // can be read from a wrong position.
            at = data.size();
            return 0;
        }
        const auto v = static_cast<std::int32_t>(Le32(data, at));
        at += 4;
        return v;
    }
    bool CheckCount(std::int64_t count, std::size_t, std::string_view) const {
        // The count is taken as bytes and compared with what is left; the item size and the name
        // are ignored.
        return count >= 0 && static_cast<std::size_t>(count) <= data.size() - at;
    }
    bool ReadBytes(void* p, std::size_t n) {
        // A short read changes neither the target nor the position.
        if (data.size() - at < n) {
            return false;
        }
        std::memcpy(p, data.data() + at, n);
        at += n;
        return true;
    }
};

} // namespace

TEST(ImageFileType, ExtensionDecidesInAnyCase) {
    // The number 9 answers for an extension that isn't known and for none at all. In "dir.v/f" the
    // dot belongs to the folder, so it must not be taken for an extension.
    const std::pair<const char*, int> cases[] = {
        {"a.JPEG", 1}, {"a.jpe", 1}, {"A.Jpg", 1},   {"x/y.tiff", 3}, {"scan.TIF", 3}, {"p.bmp", 0},
        {"p.dib", 0},  {"p.png", 2}, {"p.gif", 4},   {"p.ico", 5},    {"p.pcx", 6},    {"p.tga", 7},
        {"noext", 9},  {"a.jp2", 9}, {"dir.v/f", 9}, {"", 9},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(GetImageFileType(path), type) << path;
    }
}

TEST(ImageClass, CreateNormalisesDepthAndKeepsTheUnpaddedSizeField) {
    struct Case {
        int bits;
        int expectedBits;
        std::uint32_t colours;
    };
    // Depths between the supported ones go up to the next: 2 and 3 become 4, and 6 becomes 8. A
    // depth of 0 becomes 1, while 16 and 32 become 24, which has no colour table.
    const Case cases[] = {{0, 1, 2}, {1, 1, 2}, {2, 4, 16}, {3, 4, 16}, {6, 8, 256}, {16, 24, 0}, {32, 24, 0}};
    for (const Case& c : cases) {
        CHImg img;
        ASSERT_TRUE(img.Create(5, 3, c.bits, nullptr)) << c.bits;
        EXPECT_EQ(img.GetBitCount(), c.expectedBits) << c.bits;
        EXPECT_EQ(img.Header().biClrUsed, c.colours) << c.bits;
        // The size field leaves out the row padding that the block really has. At 24 bits it says
        // 5 * 24 * 3 / 8 = 45, while the rows take 16 bytes each, 48 in all. Code that needs the
        // true size must use the stride.
        EXPECT_EQ(img.Header().biSizeImage, static_cast<std::uint32_t>(5 * c.expectedBits * 3 / 8)) << c.bits;
        EXPECT_EQ(img.Header().biXPelsPerMeter, 3937);
        EXPECT_EQ(img.GetDib().Size(), 40 + c.colours * 4 + image::DibStride(5, c.expectedBits) * 3);
    }
    CHImg img;
    DibHandle fresh = img.NewDIB(2, 2, 24, nullptr);
    // A new 24-bit bitmap starts out filled with one light colour, not with black.
    EXPECT_EQ(Pixels(fresh), std::vector<std::uint32_t>(4, Rgb(232, 192, 192)));
    // 70000 by 2 is only 140000 pixels, so here the length of a side is refused and not the area.
    EXPECT_FALSE(img.Create(70000, 2, 24, nullptr));
    EXPECT_EQ(img.GetLastError(), "图象尺寸超出限制！");
}

TEST(ImageClass, AttachRefusesAHeaderThatDoesNotFitItsBlock) {
    DibHandle good = MakeDib(4, 4, 8, [](int x, int y) { return x + y; });
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Each case spoils one thing in a copy of a good block. The offsets are those of the info
    // header: 0 its own size, 4 the width, 8 the height, 14 the depth and 32 the number of
    // colours.
    const Case cases[] = {
        {"rows cut", [](std::string& b) { b.resize(b.size() - 1); }},
        {"width past the rows",
         [](std::string& b) { image::WriteLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 4, 5000); }},
        {"huge height",
         [](std::string& b) { image::WriteLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 8, 0x7FFFFFFF); }},
        {"colour count",
         [](std::string& b) { image::WriteLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 32, 100000); }},
        {"header size", [](std::string& b) { image::WriteLe32(reinterpret_cast<std::uint8_t*>(b.data()), 1000); }},
        {"depth", [](std::string& b) { image::WriteLe16(reinterpret_cast<std::uint8_t*>(b.data()) + 14, 7); }},
        {"top-down",
         [](std::string& b) {
             // A negative height marks a bitmap stored from the top row down; Attach takes only
             // the other order.
             image::WriteLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 8, static_cast<std::uint32_t>(-4));
         }},
        {"header only", [](std::string& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the damage doesn't add up.
        std::string bytes(good.Bytes());
        c.damage(bytes);
        CHImg img;
        EXPECT_FALSE(img.Attach(DibHandle::FromBytes(bytes.data(), bytes.size()))) << c.name;
        EXPECT_TRUE(img.IsEmpty()) << c.name;
    }
    CHImg img;
    EXPECT_FALSE(img.Attach(DibHandle()));
    std::string withTail(good.Bytes());
    // Surplus bytes are allowed: the block must be at least as long as its header asks, not
    // exactly as long.
    withTail += "tail";
    EXPECT_TRUE(img.Attach(DibHandle::FromBytes(withTail.data(), withTail.size())));
}

TEST(ImageClass, APictureIsBoundedByThePixelsItExpandsTo) {
    // 46 bytes of run lengths that claim 5916 x 37876 pixels: 112 MB of 4-bit rows, 896 MB on screen.
    BITMAPINFOHEADER h;
    h.biWidth = 5916;
    h.biHeight = 37876;
    h.biBitCount = 4;
    h.biCompression = image::BI_RLE4;
    h.biSizeImage = 2;
    h.biClrUsed = 1;
    std::string rle(40, '\0');
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(rle.data()), h);
    // One colour table entry of 4 bytes and the end-of-bitmap code of 2 bytes: 40 + 4 + 2 = 46.
    // The data is well formed, so only the claimed size can be the reason for the refusal.
    rle += std::string("\xFF\xFF\xFF\0", 4) + std::string("\0\x01", 2);
    ASSERT_EQ(rle.size(), 46u);
    const DibHandle dib = DibHandle::FromBytes(rle.data(), rle.size());
    auto plain = CHImg::CHImgFromDIB(dib);
    EXPECT_TRUE(plain->IsEmpty());
    EXPECT_EQ(plain->GetLastError(), "图象尺寸超出限制！");
    // The conversion for display keeps the same bound, as it would otherwise allocate the expanded
    // picture.
    EXPECT_TRUE(image::DibToQImage(dib).isNull());
    CHImg img;
    EXPECT_FALSE(img.Attach(DibHandle::FromBytes(rle.data(), rle.size())));

    // One bit a pixel: 8 MiB of rows hold 64 Mi pixels, the most a picture may have.
    EXPECT_TRUE(img.Create(8192, 8192, 1, nullptr)) << img.GetLastError();
    // One more column makes 67117056 pixels, above the limit of 67108864, though the rows still
    // need only about 8 MB. The limit counts pixels and not bytes.
    EXPECT_FALSE(img.Create(8193, 8192, 1, nullptr));
    EXPECT_EQ(img.GetLastError(), "图象尺寸超出限制！");
}

TEST(ImageClass, BitFieldMasksMustLieInsideTheHeader) {
    // A 42-byte header names bit fields: the masks of a larger header (from byte 40 on) reach past it.
    BITMAPINFOHEADER h;
    h.biSize = 42;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 32;
    h.biCompression = image::BI_BITFIELDS;
    std::string dib(42, '\0');
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(dib.data()), h);
    // With these 16 bytes the block is 58 long, so bytes 40 to 51, where the masks would be, do
    // exist. The refusal must therefore come from the header's own size of 42.
    dib += std::string(16, '\x7F');
    auto plain = CHImg::CHImgFromDIB(DibHandle::FromBytes(dib.data(), dib.size()));
    EXPECT_TRUE(plain->IsEmpty());
    EXPECT_EQ(plain->GetLastError(), "图象文件已损坏！");
    // With the header of the next size, 52 bytes, the masks are inside it.
    h.biSize = 52;
    std::string whole(52, '\0');
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(whole.data()), h);
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(whole.data()) + 40, 0xFF0000);
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(whole.data()) + 44, 0x00FF00);
    image::WriteLe32(reinterpret_cast<std::uint8_t*>(whole.data()) + 48, 0x0000FF);
    whole += std::string(16, '\x7F');
    auto read = CHImg::CHImgFromDIB(DibHandle::FromBytes(whole.data(), whole.size()));
    ASSERT_FALSE(read->IsEmpty()) << read->GetLastError();
    // Each pixel is 0x7F7F7F7F; the masks pick out the lower three bytes and the top one is
    // dropped.
    EXPECT_EQ(Pixels(read->GetDib()), std::vector<std::uint32_t>(4, 0x7F7F7Fu));
}

TEST(ImageClass, StoredFormCarriesTheWholeBlockWithTrailingBytes) {
    DibHandle dib = MakeDib(3, 2, 24, [](int x, int y) { return Rgb(x * 40, y * 90, 7); });
    std::string block(dib.Bytes());
    block += "extra";
    CHImg img;
    ASSERT_TRUE(img.Attach(DibHandle::FromBytes(block.data(), block.size())));
    ByteArchive out;
    img.Serialize(out);
    // The stored form is a 4-byte little-endian length followed by the block. The length counts
    // the five extra bytes, so they survive the round trip.
    ASSERT_EQ(Le32(out.data, 0), block.size());
    EXPECT_EQ(out.data.substr(4), block);

    ByteArchive in;
    in.storing = false;
    in.data = out.data;
    CHImg back;
    back.Serialize(in);
    EXPECT_EQ(back.GetDib().Bytes(), block);
    EXPECT_EQ(back.GetDisplayWidth(), 3);

    ByteArchive zero;
    zero.storing = false;
    // A length of 0 stands for no picture and must leave the image empty.
    zero.data = std::string(4, '\0');
    CHImg empty;
    empty.Serialize(zero);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ImageClass, PixelAccessByDepth) {
    // A width of 9 makes the 1-bit and 4-bit rows end inside a byte, so the packing of several
    // pixels into one byte is tested at the row's end too.
    for (int bits : {1, 4, 8}) {
        const int colours = 1 << bits;
        DibHandle dib = MakeDib(9, 3, bits, [colours](int x, int y) { return (x + y) % colours; });
        auto img = Adopt(std::move(dib));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 9; ++x) {
                // The pattern was laid out from the top and the access counts from the bottom,
                // hence 2 - y.
                EXPECT_EQ(img->GetPixelIndex(img->GetDib().Lock(), x, 2 - y), (x + y) % colours) << bits;
            }
        }
        // Column 9 is the first one past the row; it reads as index 0.
        EXPECT_EQ(img->GetPixelIndex(img->GetDib().Lock(), 9, 0), 0) << "outside";
    }
    // Nearest colour: the earlier of two equally near entries wins; an exact entry at once.
    DibHandle dib =
        MakeDib(1, 1, 8, [](int, int) { return 0; }, {Rgb(0, 0, 0), Rgb(10, 0, 0), Rgb(30, 0, 0), Rgb(20, 0, 0)});
    auto img = Adopt(std::move(dib));
    // Red 15 is 5 away from both entry 1 (10) and entry 3 (20), so the lower index must win.
    EXPECT_EQ(img->NearestPaletteIndex(img->GetDib().Lock(), Rgb(15, 0, 0)), 1);
    EXPECT_EQ(img->NearestPaletteIndex(img->GetDib().Lock(), Rgb(20, 0, 0)), 3);
    EXPECT_EQ(img->GetPaletteColor(img->GetDib().Lock(), 3), Rgb(20, 0, 0));
    EXPECT_EQ(img->GetPaletteColor(img->GetDib().Lock(), 256 + 3), Rgb(20, 0, 0)) << "index taken modulo 256";
}

TEST(ImageClass, ColourKindsLookAtTheWholeColourTable) {
    // Every pixel has index 0, so only the depth and the colour table can decide the kind.
    auto kindOf = [](int bits, std::vector<std::uint32_t> palette) {
        return DIBColorKind(MakeDib(
            2, 2, bits, [](int, int) { return 0; }, std::move(palette)));
    };
    std::vector<std::uint32_t> ramp(256);
    for (int i = 0; i < 256; ++i) {
        // The factor repeats the value in all three channels: 5 becomes 0x050505.
        ramp[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i) * 0x010101u;
    }
    std::vector<std::uint32_t> redZero = ramp;
    redZero[0] = Rgb(255, 0, 0);
    std::vector<std::uint32_t> inverted(256);
    for (int i = 0; i < 256; ++i) {
        inverted[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(255 - i) * 0x010101u;
    }
    std::vector<std::uint32_t> ramp4(16);
    for (int i = 0; i < 16; ++i) {
        // Sixteen steps of 17 run from 0 to 255, since 17 * 15 = 255.
        ramp4[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(17 * i) * 0x010101u;
    }
    EXPECT_EQ(kindOf(8, ramp), image::kKindGrey8);
    EXPECT_EQ(kindOf(8, redZero), image::kKindColour8) << "entry 0 counts";
    EXPECT_EQ(kindOf(8, inverted), image::kKindColour8) << "grey but not the ramp";
    EXPECT_EQ(kindOf(4, ramp4), image::kKindGrey4);
    // These are greys, but the second is 16 where the ramp has 17, so the table counts as colour.
    EXPECT_EQ(kindOf(4, {Rgb(0, 0, 0), Rgb(16, 16, 16)}), image::kKindColour4);
    EXPECT_EQ(kindOf(1, {}), image::kKindMono);
    EXPECT_EQ(kindOf(24, {}), image::kKind24);
    EXPECT_EQ(DIBColorKind(MakeDib(2, 2, 32, [](int, int) { return 0; })), image::kKind32);
    EXPECT_EQ(DIBColorKind(DibHandle()), image::kKindNone);
}

TEST(ImageClass, QuarterTurnsMoveEveryPixel) {
    // 3 x 2: top row a b c, bottom row d e f.
    const std::uint32_t a = Rgb(1, 0, 0), b = Rgb(2, 0, 0), c = Rgb(3, 0, 0), d = Rgb(4, 0, 0), e = Rgb(5, 0, 0),
                        f = Rgb(6, 0, 0);
    const std::uint32_t grid[2][3] = {{a, b, c}, {d, e, f}};
    auto img = Adopt(MakeDib(3, 2, 24, [&](int x, int y) { return grid[y][x]; }));
    auto turned = Adopt(img->RotateQuarter(90));
    ASSERT_EQ(turned->GetDisplayWidth(), 2);
    ASSERT_EQ(turned->GetDisplayHeight(), 3);
    // Clockwise: the lowest row holds the old rightmost column, from the old lowest row upwards.
    EXPECT_EQ(Pixels(turned->GetDib()), (std::vector<std::uint32_t>{d, a, e, b, f, c}));
    auto back = Adopt(img->RotateQuarter(270));
    // The other way round, the old right column c, f becomes the top row.
    EXPECT_EQ(Pixels(back->GetDib()), (std::vector<std::uint32_t>{c, f, b, e, a, d}));
    auto half = Adopt(img->RotateQuarter(180));
    EXPECT_EQ(Pixels(half->GetDib()), (std::vector<std::uint32_t>{f, e, d, c, b, a}));
    // A null handle here means that there is no quarter turn to make, so a caller must not take it
    // for a picture.
    EXPECT_TRUE(img->RotateQuarter(0).IsNull());
    EXPECT_TRUE(img->RotateQuarter(45).IsNull());

    // Turning by +90 and -90 degrees is exact, for indexes and 32-bit pixels too.
    for (int bits : {1, 4, 8, 24, 32}) {
        // The odd sides make the 1-bit and 4-bit rows end inside a byte both before and after the
        // turn.
        auto src = Adopt(MakeDib(7, 5, bits, [bits](int x, int y) {
            return bits <= 8 ? static_cast<std::uint32_t>((x * 3 + y) % (1 << bits)) : Rgb(x * 30, y * 40, 9);
        }));
        auto right = src->Rotate(90.0, nullptr);
        auto left = src->Rotate(-90.0, nullptr);
        ASSERT_TRUE(right && left) << bits;
        EXPECT_EQ(right->GetBitCount(), bits);
        EXPECT_EQ(Pixels(right->GetDib()), Pixels(src->RotateQuarter(90))) << bits;
        // Rotate takes -90 where RotateQuarter takes 270.
        EXPECT_EQ(Pixels(left->GetDib()), Pixels(src->RotateQuarter(270))) << bits;
    }
}

TEST(ImageClass, TurningByAnAngleLeavesUncoveredCornersBlackOrIndexZero) {
    auto colour = Adopt(MakeDib(20, 10, 24, [](int, int) { return Rgb(200, 200, 200); }));
    auto turned = colour->Rotate(45.0, nullptr);
    ASSERT_TRUE(turned);
    // The box spans the turned corners as the sampling formula places them: 20 x 21 for 20 x 10.
    EXPECT_EQ(turned->GetDisplayWidth(), 20);
    EXPECT_EQ(turned->GetDisplayHeight(), 21);
    // The top left corner of the box lies outside the turned picture, while its middle lies
    // inside.
    EXPECT_EQ(At(*turned, 0, 0), 0u);
    EXPECT_EQ(At(*turned, turned->GetDisplayWidth() / 2, turned->GetDisplayHeight() / 2), Rgb(200, 200, 200));
    // Every source pixel has index 7, so a 0 in the corner can only be the fill.
    auto indexed = Adopt(MakeDib(20, 10, 8, [](int, int) { return 7; }));
    auto turnedIndexes = indexed->Rotate(45.0, nullptr);
    ASSERT_TRUE(turnedIndexes);
    EXPECT_EQ(turnedIndexes->GetPixelIndex(turnedIndexes->GetDib().Lock(), 0, 0), 0);
    CHImg empty;
    EXPECT_EQ(empty.Rotate(90, nullptr), nullptr);
}

// The progress window belongs to the services an operation is handed: two callers with their own windows
// each see only theirs, a caller with none sees nothing, and a thread that defers its messages shows none.
TEST(ImageClass, ProgressShowsInTheWindowsOfTheServicesHandedIn) {
    // Writes what happens to it into a log that it doesn't own; the log must outlive the window.
    // Positions are ignored, so the test doesn't depend on how many steps an operation reports.
    struct Window : image::ProgressWindow {
        std::vector<std::string>* log;
        explicit Window(std::vector<std::string>* l) : log(l) {}
        void Open(const std::string& text) override { log->push_back("open " + text); }
        void SetPos(int) override {}
        void Close() override { log->push_back("close"); }
    };
    std::vector<std::string> first, second;
    image::ImageServices firstWindows{[&] { return std::make_unique<Window>(&first); }, {}};
    image::ImageServices secondWindows{[&] { return std::make_unique<Window>(&second); }, {}};
    auto picture = Adopt(MakeDib(8, 6, 24, [](int, int) { return Rgb(10, 20, 30); }));
    ASSERT_TRUE(picture->Rotate(30.0, &firstWindows));
    // Without services the turn still works and leaves no entry in either log.
    ASSERT_TRUE(picture->Rotate(90.0, nullptr));
    ASSERT_FALSE(Adopt(picture->Zoom(2.0, &secondWindows))->IsEmpty());
    EXPECT_EQ(first, (std::vector<std::string>{"open 正在进行旋转图象处理，请稍候...", "close"}));
    EXPECT_EQ(second, (std::vector<std::string>{"open 正在对图象进行放大处理，请稍候...", "close"}));
    {
        // Messages are deferred only while this object lives, hence the block around it. The
        // services are the same ones that opened a window above.
        image::DeferredMessages deferred;
        ASSERT_TRUE(picture->Rotate(30.0, &firstWindows));
    }
    // The two entries are those of the first turn.
    EXPECT_EQ(first.size(), 2u) << "no window on a thread that defers its messages";
}

TEST(ImageClass, ZoomCases) {
    auto rgb = Adopt(MakeDib(100, 80, 24, [](int x, int y) { return Rgb(x, y, 0); }));
    auto indexes = Adopt(MakeDib(10, 10, 8, [](int x, int) { return x; }));
    // A factor of 1 changes nothing, so no new picture is made and the handle is null.
    EXPECT_TRUE(rgb->Zoom(1.0, nullptr).IsNull());
    // An indexed picture is refused at 2.5 but accepted at 2 further down, while the 24-bit one
    // can be enlarged by 2.5.
    EXPECT_TRUE(indexes->Zoom(2.5, nullptr).IsNull());
    auto half = Adopt(rgb->Zoom(0.5, nullptr));
    ASSERT_EQ(half->GetDisplayWidth(), 50);
    ASSERT_EQ(half->GetDisplayHeight(), 40);
    // Every second column is kept, as the advance table marks it (columns 0, 2, 4, ...).
    EXPECT_EQ(At(*half, 3, 0) >> 16, 6u);
    auto smooth = Adopt(rgb->Zoom(2.5, nullptr));
    EXPECT_EQ(smooth->GetDisplayWidth(), 250);
    auto doubled = Adopt(indexes->Zoom(2.0, nullptr));
    ASSERT_EQ(doubled->GetDisplayWidth(), 20);
    EXPECT_EQ(doubled->GetPixelIndex(doubled->GetDib().Lock(), 0, 0), 0);
    // Each source column is doubled: 0 and 1 both show column 0, and 19 shows column 19 / 2 = 9.
    EXPECT_EQ(doubled->GetPixelIndex(doubled->GetDib().Lock(), 1, 0), 0);
    EXPECT_EQ(doubled->GetPixelIndex(doubled->GetDib().Lock(), 19, 0), 9);

    // A 16-bit image cannot be scaled.
    DibHandle high = DibHandle::Allocate(40 + 4 * 2);
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biBitCount = 16;
    image::WriteInfoHeader(high.Lock(), h);
    auto highImg = Adopt(std::move(high));
    // The image accepts the 16-bit block, so the null handle below is Zoom's own refusal.
    ASSERT_FALSE(highImg->IsEmpty());
    EXPECT_TRUE(highImg->Zoom(0.5, nullptr).IsNull());
}

TEST(ImageClass, SmoothEnlargementKeepsCornersAndBlendsBetween) {
    const std::uint32_t grid[2][2] = {{Rgb(0, 0, 0), Rgb(90, 0, 0)}, {Rgb(0, 90, 0), Rgb(0, 0, 90)}};
    auto img = Adopt(MakeDib(2, 2, 24, [&](int x, int y) { return grid[y][x]; }));
    // Corners map to corners: 4 target columns span the 1 step between the 2 source columns, so
    // each moves on by a third.
    auto big = Adopt(img->Zoom(2.0, nullptr));
    ASSERT_EQ(big->GetDisplayWidth(), 4);
    EXPECT_EQ(At(*big, 0, 0), grid[0][0]);
    EXPECT_EQ(At(*big, 3, 0), grid[0][1]);
    EXPECT_EQ(At(*big, 0, 3), grid[1][0]);
    EXPECT_EQ(At(*big, 3, 3), grid[1][1]);
    EXPECT_EQ(At(*big, 1, 0), Rgb(30, 0, 0)); // a + (b - a) / 3
    EXPECT_EQ(At(*big, 2, 0), Rgb(60, 0, 0));
    // The middle of 10 and 21 is 15.5, and the fraction is cut off.
    EXPECT_EQ(InterpolateByte(10, 21, 0, 1), 15);

    // A picture one pixel wide spreads its pixel instead of dividing by zero.
    auto thin = Adopt(MakeDib(1, 3, 24, [](int, int y) { return Rgb(y * 50, 0, 0); }));
    // Three rows become nine, so row 8 shows source row 2, whose red is 2 * 50 = 100.
    auto wide = Adopt(thin->Zoom(3.0, nullptr));
    ASSERT_EQ(wide->GetDisplayWidth(), 3);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(At(*wide, x, 0), Rgb(0, 0, 0));
        EXPECT_EQ(At(*wide, x, 8), Rgb(100, 0, 0));
    }
}

TEST(ImageClass, StackingPutsTheFirstPictureBelow) {
    auto first = MakeDib(10, 5, 24, [](int, int) { return Rgb(255, 0, 0); });
    auto second = MakeDib(10, 7, 24, [](int, int) { return Rgb(0, 0, 255); });
    // The handles are only read here; first is used again below.
    auto both = Adopt(CHImg::Concatenate(first, second));
    ASSERT_EQ(both->GetDisplayWidth(), 10);
    ASSERT_EQ(both->GetDisplayHeight(), 12);
    // Not the 3937 that Create sets, so a stacked picture has a resolution of its own.
    EXPECT_EQ(both->Header().biXPelsPerMeter, 3779);
    EXPECT_EQ(both->GetPixelColor(both->GetDib().Lock(), 0, 4), Rgb(255, 0, 0)) << "rows 0 to 4: the first";
    EXPECT_EQ(both->GetPixelColor(both->GetDib().Lock(), 0, 5), Rgb(0, 0, 255));
    // Catches message boxes from here on, so it must exist before the call that is meant to fail.
    ui::MessageBoxSeam seam;
    auto narrow = MakeDib(9, 5, 24, [](int, int) { return 0; });
    EXPECT_TRUE(CHImg::Concatenate(first, narrow).IsNull());
    EXPECT_EQ(seam.Last().text, "两图象宽度不一样，不能产生新图象！");
}

TEST(ImageClass, RenderingFillsTheWholeBitmapWithoutARedRow) {
    // Drawing goes through Qt, which needs its application object first.
    EnsureQtApp();
    auto img = Adopt(MakeDib(40, 30, 24, [](int, int) { return Rgb(0, 200, 0); }));
    DibHandle rendered = img->CreateCompatibleBitmap(17, 11);
    auto out = Adopt(std::move(rendered));
    // The result has 32 bits a pixel although the source has 24.
    ASSERT_EQ(out->GetBitCount(), 32);
    ASSERT_EQ(out->GetDisplayWidth(), 17);
    for (int x = 0; x < 17; ++x) {
        // Rows 10 and 0 are the bottom and top of the 11 rows; both must be covered by the picture
        // over the full width.
        EXPECT_EQ(At(*out, x, 10), Rgb(0, 200, 0)) << x;
        EXPECT_EQ(At(*out, x, 0), Rgb(0, 200, 0)) << x;
    }
    // A 32-bit display bitmap has no colour table: its rows follow the header.
    gdi::Bitmap bitmap = gdi::Bitmap::Create(3, 2);
    DibHandle dib = BitmapToDIB(bitmap, image::BI_RGB, nullptr);
    EXPECT_EQ(dib.Size(), 40u + 3 * 4 * 2);
    EXPECT_EQ(FindDIBBits(dib.Lock()), dib.Lock() + 40);
    // Only the plain form is produced here; asking for bit fields gives a null handle.
    EXPECT_TRUE(BitmapToDIB(bitmap, image::BI_BITFIELDS, nullptr).IsNull());
}

TEST(ImageClass, CopiesAndConversions) {
    ui::MessageBoxSeam seam;
    CHImg empty;
    // Cloning an empty image returns null and also shows a message, which the seam records in
    // place of a window.
    EXPECT_EQ(empty.Clone(), nullptr);
    EXPECT_EQ(seam.Last().text, "CHImg::Clone -- m_hDib=NULL!");
    auto img = Adopt(MakeDib(5, 4, 24, [](int x, int y) { return Rgb(x, y, 3); }));
    auto copy = img->Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetDib().Bytes(), img->GetDib().Bytes());

    auto colours = Adopt(MakeDib(3, 1, 8, [](int x, int) { return x; }, {Rgb(9, 8, 7), Rgb(1, 2, 3), Rgb(4, 5, 6)}));
    // Each index is replaced by its colour from the table: 0, 1, 2 give the first three entries.
    DibHandle rgb = colours->ToTrueColor();
    EXPECT_EQ(Pixels(rgb), (std::vector<std::uint32_t>{Rgb(9, 8, 7), Rgb(1, 2, 3), Rgb(4, 5, 6)}));
    EXPECT_TRUE(img->ToTrueColor().IsNull()) << "other kinds keep their own bitmap";

    // 16 bits as 5-5-5 and 32 bits by their first three bytes.
    DibHandle target = img->NewDIB(2, 1, 24, nullptr);
    const std::uint8_t sixteen[4] = {0x1F, 0x7C, 0xE0, 0x03}; // blue max, red max + green max
    // Read low byte first, the pixels are 0x7C1F (red and blue 31) and 0x03E0 (green 31). Five
    // bits are shifted up by three, so the highest value is 31 * 8 = 248 and not 255.
    CHImg::HighColorTo24(target, sixteen, 16);
    EXPECT_EQ(Pixels(target), (std::vector<std::uint32_t>{Rgb(248, 0, 248), Rgb(0, 248, 0)}));
    const std::uint8_t thirtyTwo[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    // The bytes come as blue, green, red and one that is skipped, so 1, 2, 3, 99 becomes red 3,
    // green 2, blue 1.
    CHImg::HighColorTo24(target, thirtyTwo, 32);
    EXPECT_EQ(Pixels(target), (std::vector<std::uint32_t>{Rgb(3, 2, 1), Rgb(6, 5, 4)}));
}

TEST(ImageClass, DrawingStretchesThePartAskedFor) {
    EnsureQtApp();
    // Left half red, right half blue.
    auto img = Adopt(MakeDib(4, 2, 24, [](int x, int) { return x < 2 ? Rgb(255, 0, 0) : Rgb(0, 0, 255); }));
    gdi::MemoryDc dc(20, 10);
    // White first, so the blue found below can only come from the picture.
    dc.FillSolidRect({0, 0, 20, 10}, 0xFFFFFF);
    // The second rectangle is left, top, right, bottom in picture pixels: columns 2 and 3, the
    // blue half, are stretched over the whole surface. The result equals the two source rows.
    EXPECT_EQ(img->Draw(dc, {0, 0, 20, 10}, {2, 0, 4, 2}), 2);
    EXPECT_EQ(dc.GetPixel(10, 5), gdi::RGB(0, 0, 255));
    CHImg empty;
    EXPECT_EQ(empty.Draw(dc, {0, 0, 20, 10}, {0, 0, 1, 1}), 0);
}

TEST(ImageClass, ACompressedBlockIsKeptAndShownButNotWorkedOn) {
    // A stored 8-bit run-length bitmap: one run of 4 pixels of index 1, end of bitmap.
    std::string block;
    BITMAPINFOHEADER h;
    h.biWidth = 4;
    h.biHeight = 1;
    h.biBitCount = 8;
    h.biCompression = image::BI_RLE8;
    h.biSizeImage = 4;
    h.biClrUsed = 2;
    block.resize(40);
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(block.data()), h);
    // Two colour table entries, black and blue (stored blue first), then the run data. The bytes
    // are listed one by one because a zero would end a string literal.
    block += std::string{0, 0, 0, 0, '\xFF', 0, 0, 0} + std::string{4, 1, 0, 1};
    CHImg img;
    ASSERT_TRUE(img.Attach(DibHandle::FromBytes(block.data(), block.size())));
    // The block is valid and stays attached, but IsPlain tells that its bytes are no plain rows,
    // so the turns and zooms below give nothing.
    EXPECT_FALSE(img.IsPlain());
    EXPECT_TRUE(img.RotateQuarter(90).IsNull());
    EXPECT_EQ(img.Rotate(90, nullptr), nullptr);
    EXPECT_TRUE(img.Zoom(0.5, nullptr).IsNull());
    // The picture shows index 1 here, but pixel access doesn't decode runs and answers 0.
    EXPECT_EQ(img.GetPixelIndex(img.GetDib().Lock(), 0, 0), 0);
    EXPECT_EQ(img.Clone()->GetDib().Bytes(), block) << "duplicated as the block it is";
    EXPECT_EQ(Pixels(img.GetDib()), std::vector<std::uint32_t>(4, 0x0000FFu)) << "shown decoded";
}

namespace {

// A decoder writes every pixel of a bitmap it was given uncleared: what it does not write, the padding after
// each row, is cleared, so that a decoded picture's bytes are the same on every decode.
TEST(ImageClass, ADecodedJpegHasItsRowPaddingClearedAndMatchesQtsDecoding) {
    EnsureQtApp();
    // The widths leave padding of different lengths: 3 pixels take 9 bytes of 12, 5 take 15 of 16,
    // and 827 take 2481 of 2484.
    for (int width : {3, 5, 827}) {
        SCOPED_TRACE(width);
        const Bytes jpeg = QtWrite(Pattern(width, 7), "JPG");
        // Repeated because uncleared memory may happen to hold zeros once; a later decode may get
        // a used block.
        for (int run = 0; run < 3; ++run) {
            CHImg img;
            ASSERT_TRUE(img.LoadFromMemory(jpeg.data(), jpeg.size())) << img.GetLastError();
            // A 24-bit bitmap has no colour table, so its rows follow the header directly.
            const std::uint8_t* bits = img.GetDib().Lock() + image::kInfoHeaderSize;
            const auto stride = static_cast<std::size_t>(image::DibStride(width, 24));
            for (int y = 0; y < 7; ++y) {
                for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < stride; ++pad) {
                    ASSERT_EQ(bits[static_cast<std::size_t>(y) * stride + pad], 0) << "row " << y;
                }
            }
            // Compared with Qt's decoding of the same bytes and not with the pattern, because JPEG
            // is lossy.
            EXPECT_EQ(Pixels(img.GetDib()), Pixels(QtRead(jpeg, "JPG")));
        }
    }
}

} // namespace
