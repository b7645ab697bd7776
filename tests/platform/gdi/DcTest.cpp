/*
 * Draws shapes, text and bitmaps into small off-screen contexts and reads the pixels back, which
 * pins down the exact edges, colours and measurements the drawing layer must keep. Tests that
 * start from Canvas get a red surface, so untouched pixels can be told from drawn ones. They then
 * probe single pixels or take the bounding box of everything drawn from Ink. The fixture prepares
 * the application object and the font map before each test. Contexts are not shared between tests.
 */
#include "platform/gdi/Dc.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/MemoryDc.h"

#include "GuiApp.h"

#include <gtest/gtest.h>

using namespace gdi;

namespace gdi {
// Lives in namespace gdi so that GoogleTest finds it by argument-dependent lookup and prints
// coordinates when a comparison fails.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}
} // namespace gdi

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class DcTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        FontMap::Install();
    }
    // An off-screen context filled with red, so that anything drawn stands out.
    static std::unique_ptr<MemoryDc> Canvas(int w = 40, int h = 30) {
        auto dc = std::make_unique<MemoryDc>(w, h);
        dc->FillSolidRect({0, 0, w, h}, kRed);
        return dc;
    }
    // Bounding box of the pixels that are not the background colour.
    static Rect Ink(const MemoryDc& dc, COLORREF background) {
        // The box starts inside out, so the first differing pixel sets all four sides. If there is
        // none, right and bottom stay -1, which a test below uses to show that nothing was drawn.
        Rect box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < dc.Height(); ++y) {
            for (int x = 0; x < dc.Width(); ++x) {
                const QRgb p = dc.Image().pixel(x, y);
                // A QRgb also carries alpha, so the colour is rebuilt from its three channels
                // before it is compared.
                if (RGB(qRed(p), qGreen(p), qBlue(p)) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    // The right and bottom sides are exclusive: a single pixel at (3, 4) gives the
                    // box (3, 4, 4, 5).
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
};

TEST_F(DcTest, RectangleCoversLeftTopButNotRightBottom) {
    auto dc = Canvas();
    dc->SelectObject(Pen::Solid(0));
    dc->SelectObject(Brush::Solid(kWhite));
    // This covers columns 2 to 9 and rows 2 to 7, with the black outline on the outermost of them.
    // Column 10 and row 8 stay red.
    dc->Rectangle(2, 2, 10, 8);
    EXPECT_EQ(dc->GetPixel(2, 2), 0u);
    EXPECT_EQ(dc->GetPixel(9, 7), 0u);
    EXPECT_EQ(dc->GetPixel(9, 4), 0u);
    EXPECT_EQ(dc->GetPixel(5, 5), kWhite);
    EXPECT_EQ(dc->GetPixel(10, 7), kRed);
    EXPECT_EQ(dc->GetPixel(9, 8), kRed);
}

TEST_F(DcTest, RectangleWithNullPenFillsOneLessEachWay) {
    auto dc = Canvas();
    dc->SelectObject(Pen::Null());
    dc->SelectObject(Brush::Solid(kWhite));
    // With no outline the fill stops where the right and bottom lines would have been: it covers
    // columns 2 to 8 and rows 2 to 6.
    dc->Rectangle(2, 2, 10, 8);
    EXPECT_EQ(dc->GetPixel(8, 6), kWhite);
    EXPECT_EQ(dc->GetPixel(9, 6), kRed);
    EXPECT_EQ(dc->GetPixel(8, 7), kRed);
}

TEST_F(DcTest, LineStopsOnePixelBeforeItsEnd) {
    auto dc = Canvas();
    dc->MoveTo(0, 3);
    // Paints columns 0 to 5 only. The end point is left out but becomes the current position, so
    // the next line starts on it and no pixel is missed.
    dc->LineTo(6, 3);
    dc->MoveTo(20, 0);
    dc->LineTo(20, 4);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(dc->GetPixel(x, 3), 0u) << x;
    }
    EXPECT_EQ(dc->GetPixel(6, 3), kRed);
    EXPECT_EQ(dc->GetPixel(20, 3), 0u);
    EXPECT_EQ(dc->GetPixel(20, 4), kRed);
    EXPECT_EQ(dc->GetCurrentPosition(), (Point{20, 4}));
}

TEST_F(DcTest, FillRectIsExact) {
    auto dc = Canvas();
    dc->FillRect({3, 4, 7, 9}, Brush::Solid(kWhite));
    // FillRect draws no outline, so the inked box equals the rectangle passed in.
    EXPECT_EQ(Ink(*dc, kRed), (Rect{3, 4, 7, 9}));
}

TEST_F(DcTest, SelectHandsBackThePreviousObject) {
    auto dc = Canvas();
    Pen first = Pen::Solid(RGB(1, 2, 3), 2);
    dc->SelectObject(first);
    // Each selection returns the object it replaced, which is how a caller puts the old one back
    // afterwards.
    Pen old = dc->SelectObject(Pen::Null());
    EXPECT_EQ(old, first);
    Font font("黑体", -18, FW_BOLD);
    Font oldFont = dc->SelectObject(font);
    // Putting the old font back returns the new one, which proves that it had really been
    // selected.
    EXPECT_EQ(dc->SelectObject(oldFont), font);
    EXPECT_EQ(dc->SetTextColor(kRed), 0u);
    EXPECT_EQ(dc->GetTextColor(), kRed);
}

TEST_F(DcTest, GradientRunsFromFirstToLastRow) {
    auto dc = Canvas();
    dc->GradientFill({0, 0, 10, 20}, RGB(0, 0, 0), RGB(200, 100, 50), false);
    EXPECT_EQ(dc->GetPixel(5, 0), RGB(0, 0, 0));
    // Twenty rows are numbered 0 to 19, so the last row inside the rectangle carries the full end
    // colour.
    EXPECT_EQ(dc->GetPixel(5, 19), RGB(200, 100, 50));
    const COLORREF mid = dc->GetPixel(5, 10);
    // Row 10 lies 10/19 of the way down, and 200 * 10 / 19 is about 105; the margin leaves room
    // for rounding and banding.
    EXPECT_NEAR(GetRValue(mid), 105, 8);
    // The last argument turns the gradient sideways, from white in column 0 to black in column 19.
    dc->GradientFill({0, 0, 20, 5}, kWhite, 0, true);
    EXPECT_EQ(dc->GetPixel(0, 2), kWhite);
    EXPECT_EQ(dc->GetPixel(19, 2), 0u);
}

TEST_F(DcTest, AlphaFillBlendsWithConstantOpacity) {
    auto dc = Canvas();
    dc->FillSolidRect({0, 0, 10, 10}, 0);
    dc->AlphaFill({0, 0, 10, 10}, kWhite, 128);
    // White at 128 of 255 over black gives 128. The second fill has opacity 0 and must change
    // nothing.
    EXPECT_NEAR(GetGValue(dc->GetPixel(4, 4)), 128, 2);
    dc->AlphaFill({0, 0, 10, 10}, 0, 0);
    EXPECT_NEAR(GetGValue(dc->GetPixel(4, 4)), 128, 2);
}

TEST_F(DcTest, MagentaIsTransparentInBitmaps) {
    Bitmap bmp = Bitmap::Create(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The left two columns carry the transparent colour and the right two are blue.
            bmp.SetPixel(x, y, x < 2 ? kMagenta : RGB(0, 0, 255));
        }
    }
    auto dc = Canvas();
    dc->DrawBitmapTransparent(10, 10, bmp, kMagenta);
    EXPECT_EQ(dc->GetPixel(10, 10), kRed);
    EXPECT_EQ(dc->GetPixel(12, 10), RGB(0, 0, 255));
    // Doubling the size puts the transparent half on columns 0 to 3 and the blue on 4 to 7. The
    // border between them must stay sharp, without magenta mixed into either side.
    dc->DrawBitmapTransparent(Rect{0, 0, 8, 8}, bmp, kMagenta);
    EXPECT_EQ(dc->GetPixel(3, 3), kRed);
    EXPECT_EQ(dc->GetPixel(4, 3), RGB(0, 0, 255));
}

TEST_F(DcTest, TileLaysCopiesFromTheOrigin) {
    Bitmap bmp = Bitmap::Create(2, 1);
    bmp.SetPixel(0, 0, kWhite);
    bmp.SetPixel(1, 0, 0);
    auto dc = Canvas();
    // The origin puts the white pixel on column 1, so odd columns are white and even ones black,
    // in every row. Column 9 would be white but lies outside the exclusive right edge.
    dc->TileBitmap({1, 0, 9, 3}, bmp, {1, 0});
    EXPECT_EQ(dc->GetPixel(1, 0), kWhite);
    EXPECT_EQ(dc->GetPixel(2, 2), 0u);
    EXPECT_EQ(dc->GetPixel(7, 1), kWhite);
    EXPECT_EQ(dc->GetPixel(9, 1), kRed);
}

TEST_F(DcTest, BlitsCopyAndCombine) {
    MemoryDc src(4, 4);
    src.FillSolidRect({0, 0, 4, 4}, RGB(0, 255, 255));
    auto dc = Canvas();
    dc->FillSolidRect({0, 0, 10, 10}, kWhite);
    ASSERT_TRUE(dc->BitBlt(2, 2, 4, 4, src, 0, 0, SRCCOPY));
    EXPECT_EQ(dc->GetPixel(2, 2), RGB(0, 255, 255));
    EXPECT_EQ(dc->GetPixel(6, 6), kWhite);
    dc->FillSolidRect({20, 0, 30, 10}, RGB(255, 255, 0));
    ASSERT_TRUE(dc->BitBlt(20, 0, 4, 4, src, 0, 0, SRCAND));
    // Cyan combined with yellow bit by bit leaves only the channel both have, green.
    EXPECT_EQ(dc->GetPixel(21, 1), RGB(0, 255, 0));
    ASSERT_TRUE(dc->StretchBlt(0, 20, 8, 8, src, 0, 0, 4, 4));
    // The 4 by 4 source is stretched to 8 by 8 at (0, 20), so (7, 27) is its last pixel.
    EXPECT_EQ(dc->GetPixel(7, 27), RGB(0, 255, 255));
}

TEST_F(DcTest, ABlitOfAPartTakesThatPartWhereverTheSourceLies) {
    // A source of four quarters: the part at (4, 4) is the blue quarter.
    MemoryDc src(8, 8);
    src.FillSolidRect({0, 0, 8, 8}, kRed);
    src.FillSolidRect({4, 4, 8, 8}, RGB(0, 0, 255));
    auto dc = Canvas();
    dc->FillSolidRect({0, 0, 40, 30}, kWhite);
    ASSERT_TRUE(dc->BitBlt(10, 10, 4, 4, src, 4, 4));
    EXPECT_EQ(dc->GetPixel(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(13, 13), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(14, 14), kWhite);
    // The source's origin moved: its logical (0, 0) is the blue quarter.
    src.SetViewportOrg(4, 4);
    // Source coordinates are logical, so the moved origin turns (0, 0) into pixel (4, 4).
    ASSERT_TRUE(dc->BitBlt(20, 10, 2, 2, src, 0, 0));
    EXPECT_EQ(dc->GetPixel(20, 10), RGB(0, 0, 255));
    // The origin has to go back to zero, because the next blit counts (6, 6) from the real corner.
    src.SetViewportOrg(0, 0);
    // Partly outside the source: what lies outside is black, as before.
    ASSERT_TRUE(dc->BitBlt(30, 10, 4, 4, src, 6, 6));
    EXPECT_EQ(dc->GetPixel(30, 10), RGB(0, 0, 255));
    // This pixel comes from (9, 9), outside the 8 by 8 source, while (30, 10) comes from (6, 6),
    // which is still blue.
    EXPECT_EQ(dc->GetPixel(33, 13), RGB(0, 0, 0));
    // Onto itself, overlapping: the part is taken before it is drawn over.
    ASSERT_TRUE(dc->BitBlt(11, 10, 4, 4, *dc, 10, 10));
    // The blue block on columns 10 to 13 has moved to 11 to 14, so column 14 is now blue and
    // column 15 is still white.
    EXPECT_EQ(dc->GetPixel(14, 13), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(15, 13), kWhite);
}

TEST_F(DcTest, ClippingLimitsDrawing) {
    auto dc = Canvas();
    dc->IntersectClipRect({5, 5, 15, 15});
    // Cuts a hole of columns and rows 8 and 9 out of the clip, which otherwise spans 5 to 14 each
    // way.
    dc->ExcludeClipRect({8, 8, 10, 10});
    dc->FillSolidRect({0, 0, 40, 30}, kWhite);
    EXPECT_EQ(dc->GetPixel(5, 5), kWhite);
    EXPECT_EQ(dc->GetPixel(4, 5), kRed);
    EXPECT_EQ(dc->GetPixel(15, 14), kRed);
    EXPECT_EQ(dc->GetPixel(8, 8), kRed);
    Rect box;
    // The hole makes the region complex, but the box reported is still the outer rectangle.
    EXPECT_EQ(dc->GetClipBox(box), COMPLEXREGION);
    EXPECT_EQ(box, (Rect{5, 5, 15, 15}));
    // A null rectangle removes the clip altogether, so drawing reaches (0, 0) again.
    dc->SelectClipRect(nullptr);
    dc->FillSolidRect({0, 0, 1, 1}, kWhite);
    EXPECT_EQ(dc->GetPixel(0, 0), kWhite);
}

TEST_F(DcTest, SaveAndRestoreBringBackStateAndClip) {
    auto dc = Canvas();
    dc->SetTextColor(kRed);
    const int saved = dc->SaveDC();
    dc->SetTextColor(0);
    dc->IntersectClipRect({0, 0, 1, 1});
    ASSERT_TRUE(dc->RestoreDC(saved));
    EXPECT_EQ(dc->GetTextColor(), kRed);
    dc->FillSolidRect({5, 5, 6, 6}, kWhite);
    // This pixel lies outside the 1 by 1 clip set after saving, so it turns white only if the clip
    // was restored as well.
    EXPECT_EQ(dc->GetPixel(5, 5), kWhite);
    // The restore above used up the only saved state, so there is none left to go back to.
    EXPECT_FALSE(dc->RestoreDC(-1));
}

TEST_F(DcTest, AnisotropicMappingScalesLogicalUnits) {
    auto dc = Canvas();
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(96, 96);
    dc->SetViewportExt(192, 192);
    dc->SetViewportOrg(2, 2);
    dc->FillSolidRect({0, 0, 5, 5}, kWhite);
    // The extents scale by 192 / 96 = 2 and the origin adds 2, so logical 5 lands on 5 * 2 + 2 =
    // 12. DPtoLP undoes this: (12 - 2) / 2 = 5.
    EXPECT_EQ(Ink(*dc, kRed), (Rect{2, 2, 12, 12}));
    EXPECT_EQ(dc->LPtoDP(Point{5, 5}), (Point{12, 12}));
    EXPECT_EQ(dc->DPtoLP(Point{12, 12}), (Point{5, 5}));
}

TEST_F(DcTest, SinglelineTextIsCentredBothWays) {
    auto dc = Canvas(120, 40);
    dc->FillSolidRect({0, 0, 120, 40}, kWhite);
    dc->SelectObject(Font("宋体", -12));
    // Transparent mode keeps the background of the text cells out of the ink that is measured.
    dc->SetBkMode(TRANSPARENT);
    Rect r{0, 0, 120, 40};
    dc->DrawText("档案管理", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const Rect ink = Ink(*dc, kWhite);
    ASSERT_FALSE(ink.IsRectEmpty());
    // The margins allow for the blank space glyphs have around them, so the ink need not be
    // centred to the pixel.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 3);
}

TEST_F(DcTest, RightAlignedTextEndsAtTheRightEdge) {
    auto dc = Canvas(120, 20);
    dc->FillSolidRect({0, 0, 120, 20}, kWhite);
    dc->SetBkMode(TRANSPARENT);
    // The rectangle ends at 100 on a canvas 120 wide, so text running past its edge would be seen.
    dc->DrawText("12345", Rect{0, 0, 100, 20}, DT_RIGHT | DT_SINGLELINE);
    const Rect ink = Ink(*dc, kWhite);
    EXPECT_LE(ink.right, 100);
    EXPECT_GE(ink.right, 96);
}

TEST_F(DcTest, OpaqueModeFillsTheTextCells) {
    auto dc = Canvas(60, 20);
    dc->SetBkColor(RGB(0, 0, 255));
    dc->TextOut(0, 0, "A");
    // The glyph leaves this corner empty, so its colour comes from the cell. No mode was set
    // before, which shows that a new context is opaque.
    EXPECT_EQ(dc->GetPixel(0, 0), RGB(0, 0, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(30, 0, "A");
    EXPECT_EQ(dc->GetPixel(30, 0), kRed);
}

TEST_F(DcTest, CalcRectMeasuresWithoutDrawing) {
    auto dc = Canvas(200, 100);
    dc->SelectObject(Font("宋体", -12));
    const int line = dc->GetTextMetrics().tmHeight;
    // The rectangle starts with no height; measuring fills in the width and height that the text
    // needs.
    Rect one{10, 10, 200, 10};
    EXPECT_EQ(dc->DrawText("中文 text", one, DT_CALCRECT | DT_SINGLELINE), line);
    EXPECT_EQ(one.Width(), dc->GetTextExtent("中文 text").cx);
    EXPECT_EQ(one.Height(), line);
    Rect wrapped{0, 0, 40, 0};
    // Ten characters of about 12 pixels need about 120, so a width of 40 takes at least three
    // lines.
    const int h = dc->DrawText("一二三四五六七八九十", wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(h, 3 * line);
    EXPECT_LE(wrapped.Width(), 40);
    Rect lines{0, 0, 200, 0};
    // Line feeds break lines even without DT_WORDBREAK.
    EXPECT_EQ(dc->DrawText("a\nb\nc", lines, DT_CALCRECT), 3 * line);
    EXPECT_EQ(Ink(*dc, kRed).right, -1) << "DT_CALCRECT must not draw";
}

// A rectangle measured with word breaks holds its text again: measured inside it, the text takes as many
// lines as before, in every size (the last character's overhang counts).
TEST_F(DcTest, AMeasuredRectangleHoldsItsLines) {
    auto dc = Canvas(200, 100);
    for (int pixels = 8; pixels <= 16; ++pixels) {
        dc->SelectObject(Font("宋体", -pixels));
        Rect measured{0, 0, 200, 0};
        const int once = dc->DrawText("检索", measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        // The measured width is now the limit. If it were a pixel too small, the text would break
        // between its two characters and come out taller.
        Rect again = measured;
        EXPECT_EQ(dc->DrawText("检索", again, DT_CALCRECT | DT_WORDBREAK | DT_CENTER), once) << pixels;
    }
}

TEST_F(DcTest, EllipsisKeepsLongTextInsideItsRectangle) {
    auto dc = Canvas(200, 20);
    dc->FillSolidRect({0, 0, 200, 20}, kWhite);
    dc->SetBkMode(TRANSPARENT);
    const std::string text = "一段很长很长很长很长很长的文字";
    // DT_NOCLIP turns clipping off, so only the ellipsis can keep the text within 60. This call
    // must come first, because the ink of the longer text below stays on the canvas.
    dc->DrawText(text, Rect{0, 0, 60, 20}, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    EXPECT_LE(Ink(*dc, kWhite).right, 60);
    dc->DrawText(text, Rect{0, 0, 60, 20}, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Ink(*dc, kWhite).right, 60);
}

TEST_F(DcTest, PrefixCharactersAreNotDrawn) {
    auto dc = Canvas(100, 20);
    Rect plain{0, 0, 100, 20};
    Rect prefixed = plain;
    dc->DrawText("Save", plain, DT_CALCRECT | DT_SINGLELINE);
    dc->DrawText("&Save", prefixed, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(plain, prefixed);
    Rect literal{0, 0, 100, 20};
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
    dc->DrawText("&Save", literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(literal.Width(), plain.Width());
}

TEST_F(DcTest, HatchedBrushWithUnknownHatchFillsSolid) {
    auto dc = Canvas();
    dc->FillRect({0, 0, 10, 10}, Brush(LogBrush{BS_HATCHED, kWhite, 6}));
    // Two neighbouring pixels are probed, because one alone could lie on a line of a hatch
    // pattern.
    EXPECT_EQ(dc->GetPixel(3, 3), kWhite);
    EXPECT_EQ(dc->GetPixel(4, 3), kWhite);
}

TEST_F(DcTest, MemoryDcHandsOutItsPixels) {
    MemoryDc dc(5, 5);
    EXPECT_EQ(dc.GetPixel(0, 0), 0u) << "a new compatible bitmap is black";
    dc.FillSolidRect({1, 1, 2, 2}, kWhite);
    Bitmap copy = dc.GetBitmap();
    // The bitmap was taken before this fill and must not change with it.
    dc.FillSolidRect({0, 0, 5, 5}, kRed);
    EXPECT_EQ(copy.GetPixel(1, 1), kWhite);
    EXPECT_EQ(dc.GetPixel(9, 9), CLR_INVALID);
}

TEST_F(DcTest, ReadsDeviceCapabilities) {
    MemoryDc dc(30, 20);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 30);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 20);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
    // By GDI convention, -1 stands for a device with more than 8 bits per pixel.
    EXPECT_EQ(dc.GetDeviceCaps(NUMCOLORS), -1);
}

} // namespace
