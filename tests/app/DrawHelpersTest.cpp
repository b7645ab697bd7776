/*
 * Draws with the shared helpers on small in-memory surfaces and reads single pixels back, so that
 * edges, corners, gradients and glyphs are pinned to exact coordinates. Most checks look just
 * inside and just outside a shape, because the helpers differ in whether the right and bottom
 * bounds belong to it. Other tests watch what outlives a drawing: the pen, brush and text colour
 * that scoped helpers put back at the end of their block, and the buffer that reaches its target
 * only then. The application object must exist before a surface is made, which the fixture sees
 * to.
 */
#include "app/controls/CBrushSelector.h"
#include "app/controls/CDCStateGuard.h"
#include "app/controls/CPenSelector.h"
#include "app/controls/DrawHelpers.h"
#include "common/widgets/CBufferDC.h"
#include "platform/gdi/MemoryDc.h"

#include "AppTestSupport.h"
#include "tests/ThreadFaults.h"

#include <QPixmap>

#include <gtest/gtest.h>

using gdi::RGB;

namespace {

constexpr gdi::COLORREF kWhite = RGB(255, 255, 255);
// The three channels differ, so a mix-up of red and blue would show in a comparison.
constexpr gdi::COLORREF kInk = RGB(10, 20, 30);

class DrawHelpers : public ::testing::Test {
protected:
    // The application object is created on the first call only; later calls just set the current
    // resources again.
    void SetUp() override { EnsureApp(); }
    // The surface is filled with white, so a white pixel in a check means that nothing was drawn
    // there.
    static std::unique_ptr<gdi::MemoryDc> Canvas() {
        auto dc = std::make_unique<gdi::MemoryDc>(40, 40);
        dc->FillSolidRect({0, 0, 40, 40}, kWhite);
        return dc;
    }
};

TEST_F(DrawHelpers, RectEdgesMaskFifteenClosesTheOutline) {
    auto dc = Canvas();
    DrawRectEdges(*dc, 2, 2, 10, 10, kInk, 1, kEdgeAll);
    // The four corners and the middles of the top and right edges. The bounds are inclusive here:
    // the pixel at 10,10 is inked.
    for (auto [x, y] : {std::pair{2, 2}, {2, 10}, {10, 10}, {10, 2}, {6, 2}, {10, 6}}) {
        EXPECT_EQ(dc->GetPixel(x, y), kInk) << x << "," << y;
    }
    EXPECT_EQ(dc->GetPixel(6, 6), kWhite);
}

TEST_F(DrawHelpers, RectEdgesLeftAndRightMissTheirLastPixels) {
    auto dc = Canvas();
    // A line leaves out its end pixel. With only two edges drawn, no neighbour covers these gaps,
    // while the full outline above has both corners inked.
    DrawRectEdges(*dc, 2, 2, 10, 10, kInk, 1, kEdgeLeft | kEdgeRight);
    EXPECT_EQ(dc->GetPixel(2, 10), kInk);
    EXPECT_EQ(dc->GetPixel(2, 3), kInk);
    EXPECT_EQ(dc->GetPixel(2, 2), kWhite) << "left edge runs bottom to top, its end is left out";
    EXPECT_EQ(dc->GetPixel(10, 2), kInk);
    EXPECT_EQ(dc->GetPixel(10, 10), kWhite) << "right edge runs top to bottom";
    EXPECT_EQ(dc->GetPixel(6, 2), kWhite);
}

TEST_F(DrawHelpers, DrawRectangleWithMagentaUsesTheSelectedBrush) {
    auto dc = Canvas();
    const gdi::Brush mine = gdi::Brush::Solid(RGB(0, 128, 0));
    dc->SelectObject(mine);
    // Magenta is not painted as a colour: it tells the helper to fill with the brush already
    // selected.
    DrawRectangle(*dc, {2, 2, 8, 8}, gdi::kMagenta);
    EXPECT_EQ(dc->GetPixel(5, 5), RGB(0, 128, 0));
    EXPECT_EQ(dc->GetPixel(8, 8), RGB(0, 0, 0)) << "grown by one to the right and bottom";
    DrawRectangle(*dc, {12, 2, 18, 8}, RGB(200, 0, 0));
    EXPECT_EQ(dc->GetPixel(15, 5), RGB(200, 0, 0));
    // A real colour fills with a brush of its own, and the caller's brush must be back in place
    // afterwards.
    EXPECT_EQ(dc->GetCurrentBrush(), mine);
}

TEST_F(DrawHelpers, LightnessOfAGreyStaysGrey) {
    // Equal channels mean no saturation, so a change of lightness must not bring in a hue. Black
    // and a light grey cover the ends of the range.
    for (gdi::COLORREF grey : {RGB(128, 128, 128), RGB(240, 240, 240), RGB(0, 0, 0)}) {
        const gdi::COLORREF c = AdjustColorLightness(grey, 40, -30);
        EXPECT_EQ(gdi::GetRValue(c), gdi::GetGValue(c));
        EXPECT_EQ(gdi::GetGValue(c), gdi::GetBValue(c));
    }
    EXPECT_GT(gdi::GetGValue(AdjustColorLightness(RGB(128, 128, 128), 50, 0)), 128);
    EXPECT_LT(gdi::GetGValue(AdjustColorLightness(RGB(128, 128, 128), -50, 0)), 128);
    const gdi::COLORREF hot = AdjustColorLightness(RGB(51, 153, 255), 70, -57);
    EXPECT_GT(gdi::GetBValue(hot), gdi::GetRValue(hot)) << "keeps its hue";
}

TEST_F(DrawHelpers, SmoothRoundRectRunsItsGradientInsideCornersOfItsOwnColours) {
    // Pure red running to pure blue makes the direction measurable. On a straight ramp over the 32
    // rows from 4 to 35, red at row 6 is still about 255 x 30 / 32 = 239, above the limit of 200.
    constexpr gdi::COLORREF kTop = RGB(255, 0, 0);
    constexpr gdi::COLORREF kBottom = RGB(0, 0, 255);
    constexpr gdi::COLORREF kLowerCorner = RGB(0, 160, 0);
    // Drawn twice, at two places: the second is the same box.
    gdi::MemoryDc dc(80, 40);
    dc.FillSolidRect({0, 0, 80, 40}, kInk);
    DrawSmoothRoundRect(dc, 4, 4, 36, 36, kTop, kBottom, kWhite, kLowerCorner);
    DrawSmoothRoundRect(dc, 44, 4, 76, 36, kTop, kBottom, kWhite, kLowerCorner);
    for (int dx : {0, 40}) {
        EXPECT_EQ(dc.GetPixel(4 + dx, 4), kWhite) << "upper corner, " << dx;
        // Row 35 is the box's last one, since the bottom bound 36 is exclusive. The lower corners
        // take their own colour, not the upper one's.
        EXPECT_EQ(dc.GetPixel(4 + dx, 35), kLowerCorner) << "lower corner, " << dx;
        EXPECT_GT(gdi::GetRValue(dc.GetPixel(20 + dx, 6)), 200) << dx;
        EXPECT_GT(gdi::GetBValue(dc.GetPixel(20 + dx, 33)), 200) << dx;
        EXPECT_EQ(dc.GetPixel(2 + dx, 20), kInk) << "nothing beside the box, " << dx;
    }
    // Compares all 32 x 32 pixels with those 40 columns to the right, so a drawing that depends on
    // its position or on an earlier call is noticed.
    for (int y = 4; y < 36; ++y) {
        for (int x = 4; x < 36; ++x) {
            ASSERT_EQ(dc.GetPixel(x, y), dc.GetPixel(x + 40, y)) << x << "," << y;
        }
    }
}

// The home panel's boxes are drawn at its first paint, on the window thread: a box's drawing takes next to no
// fresh memory (drawn at eight times its size it took a megabyte, a page fault at every 4 KiB).
TEST_F(DrawHelpers, SmoothRoundRectOfABoxTakesNextToNoFreshMemory) {
    gdi::MemoryDc dc(100, 100);
    // Counted after the surface is made, so that only the drawing is measured. The limit of 32
    // pages of 4 KiB is 128 KiB, while the box's 64 x 64 pixels take 16 KiB at four bytes each.
    const long before = PagesFaultedByThisThread();
    DrawSmoothRoundRect(dc, 10, 10, 74, 74, RGB(250, 230, 100), RGB(240, 210, 40), kWhite, RGB(234, 244, 253));
    EXPECT_LT(PagesFaultedByThisThread() - before, 32);
    EXPECT_EQ(dc.GetPixel(10, 10), kWhite);
    EXPECT_EQ(dc.GetPixel(10, 73), RGB(234, 244, 253));
    EXPECT_EQ(dc.GetPixel(42, 42), dc.GetPixel(43, 42)) << "a gradient from top to bottom";
    // Green falls from 230 at the top to 210 at the bottom, so row 20 must be greener than row 64.
    EXPECT_GT(gdi::GetGValue(dc.GetPixel(42, 20)), gdi::GetGValue(dc.GetPixel(42, 64)));
}

TEST_F(DrawHelpers, EmptyRoundLabelIsATenByTwentyPill) {
    auto dc = Canvas();
    // No text leaves the base width: 0 x 10 + 10 = 10. Centred on 20,20 the pill spans columns 15
    // to 25 and rows 10 to 30, so row 11 is inside, while row 9 and column 26 are outside.
    DrawRoundLabel(*dc, 20, 20, "", RGB(255, 0, 0));
    EXPECT_EQ(dc->GetPixel(20, 20), RGB(255, 0, 0));
    EXPECT_EQ(dc->GetPixel(20, 11), RGB(255, 0, 0));
    EXPECT_EQ(dc->GetPixel(20, 9), kWhite);
    EXPECT_EQ(dc->GetPixel(26, 20), kWhite);
    EXPECT_EQ(dc->GetPixel(15, 10), kWhite) << "the corners are round";
}

TEST_F(DrawHelpers, RoundLabelIsAsWideAsItsGbkBytes) {
    // "新" is two GBK bytes (three in UTF-8): a pill of 2 x 10 + 10 = 30 pixels.
    gdi::MemoryDc dc(60, 40);
    dc.FillSolidRect({0, 0, 60, 40}, kWhite);
    // Centred on column 30, the pill reaches from 15 to 45. Counting UTF-8 bytes would make it 40
    // wide, from 10 to 50, and would colour columns 12 and 48.
    DrawRoundLabel(dc, 30, 20, "新", RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(17, 20), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(43, 20), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(12, 20), kWhite);
    EXPECT_EQ(dc.GetPixel(48, 20), kWhite);
}

// On a window the pill is drawn over what is there: its round corners show the box beneath them, not white.
TEST_F(DrawHelpers, RoundLabelOnAWindowShowsWhatIsBeneathItsCorners) {
    QPixmap surface(40, 40);
    surface.fill(QColor(10, 20, 30));
    {
        // The block ends the painting before the pixmap is read back below.
        gdi::Dc dc(&surface);
        ASSERT_TRUE(dc.IsValid());
        DrawRoundLabel(dc, 20, 20, "", RGB(255, 0, 0));
    }
    const QImage shown = surface.toImage();
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(15, 10), QColor(10, 20, 30)) << "a corner";
    EXPECT_EQ(shown.pixelColor(5, 20), QColor(10, 20, 30)) << "beside the pill";
}

TEST_F(DrawHelpers, ArrowWidensAwayFromItsTip) {
    auto dc = Canvas();
    dc->SelectObject(gdi::Pen::Solid(kInk));
    // The tip is at 10,10 and each row above it is one pixel wider on both sides: row 7 runs from
    // column 7 to 13. Size 4 means rows 10 up to 7, so row 6 stays empty.
    DrawArrow(*dc, 10, 10, 4, true);
    EXPECT_EQ(dc->GetPixel(10, 10), kInk);
    EXPECT_EQ(dc->GetPixel(11, 10), kWhite);
    EXPECT_EQ(dc->GetPixel(7, 7), kInk);
    EXPECT_EQ(dc->GetPixel(13, 7), kInk);
    EXPECT_EQ(dc->GetPixel(10, 6), kWhite);
}

TEST_F(DrawHelpers, GradientRunsFromTheFirstColour) {
    auto dc = Canvas();
    GradientFillRect(*dc, {0, 0, 10, 10}, RGB(225, 229, 235), RGB(241, 242, 245), false);
    EXPECT_EQ(dc->GetPixel(3, 0), RGB(225, 229, 235));
    // The bottom bound is exclusive, so row 9 is the last one, and it must reach the second colour
    // exactly.
    EXPECT_EQ(dc->GetPixel(3, 9), RGB(241, 242, 245));
}

TEST_F(DrawHelpers, SelectorsPutThePreviousObjectsBack) {
    auto dc = Canvas();
    const gdi::Pen pen = gdi::Pen::Solid(RGB(1, 1, 1));
    const gdi::Brush brush = gdi::Brush::Solid(RGB(2, 2, 2));
    dc->SelectObject(pen);
    dc->SelectObject(brush);
    dc->SetTextColor(RGB(3, 3, 3));
    {
        CPenSelector p(*dc, RGB(9, 9, 9));
        // The value -1 is no colour but asks for the null brush.
        CBrushSelector b(*dc, static_cast<gdi::COLORREF>(-1));
        EXPECT_TRUE(dc->GetCurrentBrush().IsNull());
        // A second colour replaces the pen while the selector lives. It must still remember the
        // pen from before the first one.
        p.SetColor(RGB(8, 8, 8));
        // Declared last, so destroyed first: it puts back the selector's pen before the selector
        // puts back the caller's. In another order a temporary pen would stay selected.
        CDCStateGuard guard(*dc, gdi::NULL_PEN, RGB(7, 7, 7));
        EXPECT_TRUE(dc->GetCurrentPen().IsNull());
        guard.SetTextColor(RGB(6, 6, 6));
    }
    EXPECT_EQ(dc->GetCurrentPen(), pen);
    EXPECT_EQ(dc->GetCurrentBrush(), brush);
    EXPECT_EQ(dc->GetTextColor(), RGB(3, 3, 3));
}

TEST_F(DrawHelpers, BufferCopiesItsRectangleInOneStep) {
    auto dc = Canvas();
    {
        CBufferDC buffer(*dc, {5, 5, 15, 15});
        // The buffer takes the target's coordinates. The fill is larger than the buffer's
        // rectangle, and only columns and rows 5 to 14 may arrive.
        buffer.FillSolidRect({0, 0, 40, 40}, kInk);
        EXPECT_EQ(dc->GetPixel(6, 6), kWhite) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(dc->GetPixel(5, 5), kInk);
    EXPECT_EQ(dc->GetPixel(14, 14), kInk);
    EXPECT_EQ(dc->GetPixel(15, 15), kWhite);
    EXPECT_EQ(dc->GetPixel(4, 4), kWhite);
}

TEST_F(DrawHelpers, ThemedFaceShowsItsGlyph) {
    auto dc = Canvas();
    DrawThemedFrame({kGlyphArrowDown | kFaceFlat | kFaceEdge, {0, 0, 17, 20}}, *dc);
    int dark = 0;
    for (int y = 0; y < 20; ++y) {
        // The face is 17 wide; columns 0, 1, 15 and 16 are left out, so that the edge is not
        // counted with the glyph.
        for (int x = 2; x < 15; ++x) {
            dark += dc->GetPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_EQ(dark, 16) << "a down arrow of four rows: 1 + 3 + 5 + 7 pixels";
}

} // namespace
