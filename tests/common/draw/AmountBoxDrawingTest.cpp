/*
 * Draws an amount into a row of boxes and checks which boxes received ink. Each test takes a fresh
 * white canvas, lets CFuncString draw over its full width, and then scans the pixels in five equal
 * columns. The glyphs themselves are not compared, so the result does not hang on the font that is
 * found.
 */
#include "common/text/CFuncString.h"

#include "platform/gdi/FontMap.h"
#include "platform/gdi/MemoryDc.h"

#include "../QtTestApp.h"
#include "tests/ScreenTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);

class AmountBoxDrawing : public testing::Test {
protected:
    // Qt needs its application object before fonts are used, so it is made before the font map is
    // installed.
    void SetUp() override {
        EnsureQtApp();
        gdi::FontMap::Install();
    }

    // The canvas has to be pure white, because HasInk counts anything else as drawn. Transparent
    // mode keeps the text background from being painted, and the negative font size asks for a
    // character height of 16 pixels, not a cell height.
    static std::unique_ptr<gdi::MemoryDc> Canvas() {
        auto dc = std::make_unique<gdi::MemoryDc>(kWidth, kHeight);
        dc->FillSolidRect({0, 0, kWidth, kHeight}, kWhite);
        dc->SetBkMode(gdi::TRANSPARENT);
        dc->SelectObject(gdi::Font("宋体", -16));
        return dc;
    }

    // Whether anything but the background was drawn between the two columns.
    static bool HasInk(const gdi::MemoryDc& dc, int left, int right) {
        for (int y = 0; y < dc.Height(); ++y) {
            for (int x = left; x < right; ++x) {
                // The mask drops the alpha byte, so only the colour decides.
                if ((dc.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    return true;
                }
            }
        }
        return false;
    }

    // Each box is 200 / 5 = 40 pixels wide. The right bound is exclusive, so box 0 covers columns
    // 0 to 39 and box 1 starts at 40.
    static std::vector<bool> InkPerBox(const gdi::MemoryDc& dc) {
        std::vector<bool> ink;
        for (int i = 0; i < 5; ++i) {
            ink.push_back(HasInk(dc, i * kWidth / 5, (i + 1) * kWidth / 5));
        }
        return ink;
    }

    static void Save(const gdi::MemoryDc& dc, const char* name) { SaveImage(dc.Image(), name); }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 30;
};

// The amount is set against the right: the first box stays blank, and the last has ink although
// "12.5" gives no second decimal.
TEST_F(AmountBoxDrawing, DigitsFillTheBoxesThatHaveADigit) {
    auto dc = Canvas();
    CFuncString::DrawAmountDigitsInBoxes(*dc, "12.5", {0, 0, kWidth, kHeight});
    Save(*dc, "amount_digits_boxes");
    EXPECT_EQ(InkPerBox(*dc), (std::vector<bool>{false, true, true, true, true}));
}

// The same amount as above, but here the missing second decimal leaves the last box blank.
TEST_F(AmountBoxDrawing, CapitalsLeaveBoxesWithoutADigitBlank) {
    auto dc = Canvas();
    CFuncString::DrawAmountCapitalsInBoxes(*dc, "12.5", {0, 0, kWidth, kHeight});
    Save(*dc, "amount_capitals_boxes");
    EXPECT_EQ(InkPerBox(*dc), (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(AmountBoxDrawing, EmptyAmountDrawsNothing) {
    auto dc = Canvas();
    CFuncString::DrawAmountDigitsInBoxes(*dc, "", {0, 0, kWidth, kHeight});
    EXPECT_FALSE(HasInk(*dc, 0, kWidth));
}

} // namespace
