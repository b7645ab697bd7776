/*
 * Draws with the CFuncImage helpers onto small memory canvases and compares single pixels with
 * colours worked out by hand. The bitmap tests first put a one-entry resource table in place,
 * through which the bitmap is found by its number. The canvas is filled with a known colour
 * beforehand, so that pixels a helper must leave alone can be checked as well. Colours are
 * COLORREF values, with red in the lowest byte.
 */
#include "common/draw/CFuncImage.h"

#include "platform/gdi/MemoryDc.h"
#include "platform/gdi/ResourceModule.h"

#include "../QtTestApp.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

using gdi::RGB;

namespace {

constexpr gdi::COLORREF kWhite = RGB(255, 255, 255);

// A tiny resource table with one 2 x 2 bitmap: magenta, pure blue, red, white.
struct OneBitmap {
    // Holds the encoded bytes that the entry points into, so it must stay unchanged while the
    // module is in use.
    QByteArray png;
    VelmResourceEntry entry{};
    // Declared last and so destroyed first, before the entry and the bytes it was built on.
    std::unique_ptr<gdi::ResourceModule> module;
    // The bitmap is encoded as PNG in memory, then the entry is filled, then the module is made
    // current. The entry can only be filled after saving, since its pointer and size come from the
    // finished bytes. A test keeps the object alive for as long as it draws.
    OneBitmap() {
        QImage img(2, 2, QImage::Format_RGB32);
        img.setPixel(0, 0, qRgb(255, 0, 255));
        img.setPixel(1, 0, qRgb(0, 0, 255));
        img.setPixel(0, 1, qRgb(255, 0, 0));
        img.setPixel(1, 1, qRgb(255, 255, 255));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        entry = {77, reinterpret_cast<const unsigned char*>(png.constData()), static_cast<unsigned>(png.size())};
        module = std::make_unique<gdi::ResourceModule>(&entry, 1);
        gdi::ResourceModule::SetCurrent(module.get());
    }
};

class FuncImage : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
};

// The grey is taken from red and green alone. Red gives 0.48 and white 0.97, which leaves 0.49 for
// green and nothing for blue, so pure blue turns black. Magenta does not follow this rule: it
// becomes 0xD8E9EC, that is RGB(236, 233, 216).
TEST_F(FuncImage, GrayedBitmapTurnsMagentaPaleAndIgnoresBlue) {
    OneBitmap res;
    gdi::MemoryDc dc(10, 10);
    dc.FillSolidRect({0, 0, 10, 10}, kWhite);
    EXPECT_EQ(CFuncImage::DrawBitmapGrayed(dc, 77, {0, 0, 0, 10}), 0);
    EXPECT_EQ(dc.GetPixel(4, 4), kWhite) << "an empty rectangle draws nothing";
    EXPECT_EQ(CFuncImage::DrawBitmapGrayed(dc, 78, {0, 0, 10, 10}), 0) << "no such bitmap";
    ASSERT_NE(CFuncImage::DrawBitmapGrayed(dc, 77, {0, 0, 10, 10}), 0);
    // Centred: (0 + 10) / 2 - 2 / 2 = 4.
    EXPECT_EQ(dc.GetPixel(4, 4), 0xD8E9ECu);
    EXPECT_EQ(dc.GetPixel(5, 4), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(4, 5), RGB(122, 122, 122)); // floor(255 * 0.48)
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(247, 247, 247)); // floor(255 * 0.97)
}

// The pattern starts at the rectangle's own corner, not at the canvas origin: with left = 1,
// column 5 shows bitmap column (5 - 1) % 2 = 0. Five pixels do not divide by two, so the last tile
// is cut at the edge.
TEST_F(FuncImage, TileCoversTheRectangleFromEitherOrigin) {
    OneBitmap res;
    const gdi::Bitmap bmp = gdi::LoadBitmap(77);
    for (gdi::Rect r : {gdi::Rect{0, 0, 5, 5}, gdi::Rect{1, 1, 6, 6}}) {
        gdi::MemoryDc dc(8, 8);
        // A colour the bitmap does not have, so a gap in the tiling would show.
        dc.FillSolidRect({0, 0, 8, 8}, RGB(1, 2, 3));
        CFuncImage::TileBitmap(dc, bmp, r);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                EXPECT_EQ(dc.GetPixel(x, y), bmp.GetPixel((x - r.left) % 2, (y - r.top) % 2)) << x << "," << y;
            }
        }
    }
}

TEST_F(FuncImage, ShadowBandsAndRoundedCorner) {
    gdi::MemoryDc dc(60, 60);
    dc.FillSolidRect({0, 0, 60, 60}, kWhite);
    CFuncImage::DrawShadow(dc, 10, 10, 30, 30);
    EXPECT_EQ(dc.GetPixel(31, 31), RGB(235, 235, 235));
    EXPECT_EQ(dc.GetPixel(35, 31), RGB(247, 247, 247));
    // The shade ends sooner at the corner than along the edge: here column 36 is already white,
    // while below the middle of the rectangle row 37 still has its faintest tone.
    EXPECT_EQ(dc.GetPixel(36, 31), kWhite);
    EXPECT_EQ(dc.GetPixel(20, 31), RGB(235, 235, 235));
    EXPECT_EQ(dc.GetPixel(20, 37), RGB(253, 253, 253));
    EXPECT_EQ(dc.GetPixel(20, 38), kWhite);
    // The inside of the rectangle is not painted.
    EXPECT_EQ(dc.GetPixel(20, 20), kWhite);
}

TEST_F(FuncImage, GreyIconKeepsTransparentPixels) {
    QImage icon(2, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(0, 0, 0, 0));
    icon.setPixel(1, 0, qRgba(255, 255, 255, 255));
    gdi::MemoryDc dc(4, 4);
    dc.FillSolidRect({0, 0, 4, 4}, RGB(10, 200, 10));
    ASSERT_TRUE(CFuncImage::DrawIconGrayscale(dc, icon, 0, 0));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 200, 10));
    // White comes out as 254, one short of full, so the test asks for that exact value.
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(254, 254, 254));
}

TEST_F(FuncImage, HslRoundTripsPureRed) {
    double h = 0;
    double l = 0.5;
    double s = 1;
    // 0x0000FF is red, not blue, because COLORREF keeps red in the low byte.
    EXPECT_EQ(CFuncImage::HslToRgb(&h, &l, &s), 0x0000FFu);
    double hue = -1;
    double sat = -1;
    double light = -1;
    CFuncImage::RgbToHsl(0x0000FF, &hue, &sat, &light);
    EXPECT_DOUBLE_EQ(hue, 0);
    EXPECT_DOUBLE_EQ(sat, 1);
    EXPECT_DOUBLE_EQ(light, 0.5);
    double grey = 0.5;
    double zero = 0;
    // Without saturation the hue does not matter and the three channels are equal: 0.5 * 255 =
    // 127.5, cut down to 127.
    EXPECT_EQ(CFuncImage::HslToRgb(&h, &grey, &zero), RGB(127, 127, 127));
}

// The canvas must come back with the colour the caller had set, or later text would be drawn in
// the wrong one.
TEST_F(FuncImage, EmbossedTextRestoresTheTextColour) {
    gdi::MemoryDc dc(80, 20);
    dc.SetTextColor(RGB(1, 2, 3));
    CFuncImage::DrawEmbossedText(dc, {0, 0, 80, 20}, "档案", gdi::DT_SINGLELINE);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
}

} // namespace
