/*
 * Checks CSkinButton, and briefly CHoverButton, by rendering them on a white host and comparing
 * single pixels with the bitmaps and colours they should show. A typical test sets bitmaps or
 * flags, renders the button, moves the pointer onto it with Hover and renders again, with Leave
 * where the highlight has to end. The fixture builds a new host and button for each test, so no
 * colour slot, check or hover flag carries over. Expected picture pixels are read from the same
 * numbered bitmaps that the button is given.
 */
#include "app/controls/CHoverButton.h"
#include "common/widgets/CSkinButton.h"

#include "AppTestSupport.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using gdi::RGB;

namespace {

class SkinButton : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        host = std::make_unique<QWidget>();
        host->resize(200, 120);
        host->setStyleSheet(QStringLiteral("background: white"));
        button = new CSkinButton(host.get());
        // A 16 by 16 picture centred in 24 by 24 starts at (24 - 16) / 2 = 4, which is why the
        // tests read picture pixel (x, y) at (4 + x, 4 + y). Another size here shifts those reads.
        button->setGeometry(20, 20, 24, 24);
        host->show();
    }
    QImage Shot() { return Render(*button); }
    void Hover() { QTest::mouseMove(button, QPoint(12, 12)); }
    // sendEvent returns after the button has handled the event, so IsHover can be read at once. It
    // does not take ownership, so the event may live on the stack.
    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
    std::unique_ptr<QWidget> host;
    // Owned by host through Qt's parent link: valid as long as host is, and not to be deleted
    // here.
    CSkinButton* button = nullptr;
};

TEST_F(SkinButton, ColourSlotsCheckTheirIndex) {
    EXPECT_EQ(button->SetColor(8, 0x123456), CSkinButton::BTNST_INVALIDINDEX);
    // Index 8 is refused and leaves slot 7, the last one, at its default.
    EXPECT_EQ(button->GetColor(7), 0x808080u);
    EXPECT_EQ(button->SetColor(7, 0x123456), CSkinButton::BTNST_OK);
    EXPECT_EQ(button->GetColor(7), 0x123456u);
    EXPECT_EQ(button->SetPressedShift(2), CSkinButton::BTNST_INVALIDPRESSEDSTYLE);
    button->ResetColors();
    EXPECT_EQ(button->GetColor(0), 0xE2D2CBu);
}

TEST_F(SkinButton, SecondBitmapAtRestFirstUnderThePointer) {
    button->SetBitmaps(242, gdi::kMagenta, 241, gdi::kMagenta);
    // With the border flag off and the face at rest set to white, the corner pixel (0, 0) has one
    // known colour.
    button->m_bAlwaysDrawBorder = false;
    button->SetColor(CSkinButton::BTNST_COLOR_BK_OUT, 0xFFFFFF);
    // Mind the names: up, from the first id, is expected under the pointer, and down, from the
    // second, at rest.
    const gdi::Bitmap up = gdi::LoadBitmap(242);
    const gdi::Bitmap down = gdi::LoadBitmap(241);
    // Find a pixel where the two arrows differ and neither is transparent.
    int px = -1;
    int py = -1;
    // The break below leaves the inner loop only; the test of px ends the outer one.
    for (int y = 0; y < 16 && px < 0; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (up.GetPixel(x, y) != down.GetPixel(x, y) && up.GetPixel(x, y) != gdi::kMagenta &&
                down.GetPixel(x, y) != gdi::kMagenta) {
                px = x;
                py = y;
                break;
            }
        }
    }
    // Stop if no such pixel exists: px and py would still be -1, and the reads below would fall
    // outside the picture.
    ASSERT_GE(px, 0);
    QImage rest = Shot();
    EXPECT_EQ(PixelAt(rest, 4 + px, 4 + py), down.GetPixel(px, py));
    EXPECT_EQ(PixelAt(rest, 0, 0), RGB(255, 255, 255)) << "no frame at rest with the border flag off";
    Hover();
    ASSERT_TRUE(button->IsHover());
    QImage hover = Shot();
    EXPECT_EQ(PixelAt(hover, 4 + px, 4 + py), up.GetPixel(px, py));
    // A COLORREF keeps red in its low byte, so 0x6A240A is red 10, green 36, blue 106.
    EXPECT_EQ(PixelAt(hover, 0, 0), gdi::COLORREF{0x6A240A}) << "slot 6 frame under the pointer";
    // Pixel (2, 2) lies inside the frame but before the picture, which starts at 4, so it shows
    // the bare face, in the colour slot 0 has after ResetColors.
    EXPECT_EQ(PixelAt(hover, 2, 2), gdi::COLORREF{0xE2D2CB});
    SaveScreen(*button, "skin_button_hover");
    Leave();
    EXPECT_FALSE(button->IsHover());
}

TEST_F(SkinButton, OneBitmapShowsInEveryState) {
    button->SetBitmaps(242, gdi::kMagenta);
    const gdi::Bitmap up = gdi::LoadBitmap(242);
    const QImage rest = Shot();
    Hover();
    const QImage hover = Shot();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Transparent pixels are skipped because they show the face, which need not be the
            // same in both states.
            if (up.GetPixel(x, y) != gdi::kMagenta) {
                EXPECT_EQ(PixelAt(rest, 4 + x, 4 + y), up.GetPixel(x, y));
                EXPECT_EQ(PixelAt(hover, 4 + x, 4 + y), up.GetPixel(x, y));
            }
        }
    }
}

TEST_F(SkinButton, DisabledShowsTheFirstBitmapInGrey) {
    button->SetBitmaps(242, gdi::kMagenta);
    button->setEnabled(false);
    const QImage img = Shot();
    for (int y = 4; y < 20; ++y) {
        for (int x = 4; x < 20; ++x) {
            // Grey, or the pale colour that magenta turns into.
            const gdi::COLORREF c = PixelAt(img, x, y);
            // 0xD8E9EC has three unequal channels, so the grey test alone would reject it.
            EXPECT_TRUE(c == 0xD8E9EC ||
                        (gdi::GetRValue(c) == gdi::GetGValue(c) && gdi::GetGValue(c) == gdi::GetBValue(c)))
                << x << "," << y;
        }
    }
    SaveScreen(*button, "skin_button_disabled");
    CSkinButton byHandle(host.get());
    byHandle.setGeometry(60, 20, 24, 24);
    // A bitmap given by handle brings no resource id to make the grey picture from. The disabled
    // button then shows its bare face, set to white below, even at its centre, where picture pixel
    // (8, 8) would be.
    byHandle.SetBitmapHandles(gdi::LoadBitmap(242), gdi::kMagenta);
    byHandle.SetColor(CSkinButton::BTNST_COLOR_BK_OUT, 0xFFFFFF);
    byHandle.setEnabled(false);
    byHandle.show();
    const QImage none = Render(byHandle);
    EXPECT_EQ(PixelAt(none, 12, 12), RGB(255, 255, 255)) << "no grayed id, no image";
}

// The archive window's 鼠标漫游 and 自动滚屏 are dark pictures, whose grey is as dark: a disabled picture button is
// drawn faded on its face, in every state the pointer leaves it in, so that it never looks as if it could be pressed.
TEST_F(SkinButton, ADisabledPictureButtonLooksDisabledWhateverItsPicture) {
    for (const int picture : {256, 255, 242}) {
        SCOPED_TRACE(picture);
        button->SetBitmaps(picture, gdi::kMagenta);
        // The same button serves all three pictures, so the check mode and the disabled state of
        // the previous round are put back before the enabled shot.
        button->SetCheckBoxMode(false);
        button->setEnabled(true);
        // Taken before the button is disabled: it gives the face and frame colours that the
        // disabled shot must match.
        const QImage enabled = Shot();
        button->setEnabled(false);
        Hover();
        EXPECT_FALSE(button->IsHover()) << "a disabled button takes no hover";
        const QImage disabled = Shot();
        const gdi::Bitmap bitmap = gdi::LoadBitmap(picture);
        int drawn = 0;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const gdi::COLORREF source = bitmap.GetPixel(x, y);
                const gdi::COLORREF c = PixelAt(disabled, 4 + x, 4 + y);
                if (source == gdi::kMagenta) {
                    // The face shows through where the picture is transparent.
                    EXPECT_EQ(c, PixelAt(enabled, 4 + x, 4 + y)) << x << "," << y;
                    continue;
                }
                ++drawn;
                // Grey, and light: nothing of the picture is as dark as a picture that can be pressed.
                EXPECT_TRUE(gdi::GetRValue(c) == gdi::GetGValue(c) && gdi::GetGValue(c) == gdi::GetBValue(c))
                    << x << "," << y;
                // Black is grey too, so equal channels are not enough. As they are equal, testing
                // red covers all three.
                EXPECT_GE(gdi::GetRValue(c), 150) << x << "," << y;
            }
        }
        // A picture that is transparent all over would pass the loop without testing a drawn
        // pixel.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(PixelAt(disabled, 0, 0), PixelAt(enabled, 0, 0)) << "the frame at rest";
        Leave();
    }
    // Checked (the pan mode on) when the archive went: still drawn disabled.
    button->SetBitmaps(256, gdi::kMagenta);
    button->SetCheckBoxMode(true);
    button->setEnabled(true);
    button->SetCheck(1);
    // Disabled only after the check is set, so the shot shows a button that is checked and
    // disabled at once.
    button->setEnabled(false);
    SaveScreen(*button, "skin_button_disabled_dark_picture");
    const QImage checked = Shot();
    const gdi::Bitmap hand = gdi::LoadBitmap(256);
    for (int y = 0; y < hand.Height(); ++y) {
        for (int x = 0; x < hand.Width(); ++x) {
            if (hand.GetPixel(x, y) != gdi::kMagenta) {
                EXPECT_GE(gdi::GetRValue(PixelAt(checked, 4 + x, 4 + y)), 150) << x << "," << y;
            }
        }
    }
}

TEST_F(SkinButton, OnlyFlatButtonsHighlight) {
    button->m_bIsFlat = false;
    Hover();
    EXPECT_FALSE(button->IsHover());
}

TEST_F(SkinButton, DraggingOntoTheButtonDoesNotHighlightIt) {
    QTest::mousePress(host.get(), Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(button, QPoint(12, 12));
    // An EXPECT lets the test go on after a failure, so the release below still runs. QTest
    // remembers the held button between calls, and later tests must not start with it down.
    EXPECT_FALSE(button->IsHover());
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(150, 100));
}

TEST_F(SkinButton, CheckBoxModeTogglesAndTakesTheCheckMessage) {
    button->OnSetCheckMessage(2);
    EXPECT_EQ(button->GetCheck(), 0) << "a plain button has no check";
    button->SetCheckBoxMode(true);
    // Any check but 0 counts as on: the message carries 2 and GetCheck gives 1. The clicks then go
    // from 1 to 0 and back to 1.
    button->OnSetCheckMessage(2);
    EXPECT_EQ(button->GetCheck(), 1);
    button->click();
    EXPECT_EQ(button->GetCheck(), 0);
    button->click();
    EXPECT_EQ(button->GetCheck(), 1);
}

TEST_F(SkinButton, CaptionButtonsLookFinished) {
    CSkinButton ok(host.get());
    ok.setText(QStringLiteral("确定"));
    ok.setGeometry(10, 60, 70, 22);
    ok.show();
    SaveScreen(ok, "skin_button_caption");
    CSkinButton raised(host.get());
    raised.m_bIsFlat = false;
    raised.setText(QStringLiteral("关闭"));
    raised.setGeometry(90, 60, 70, 22);
    raised.show();
    const QImage img = Render(raised);
    // The button is 70 wide, so columns 0 and 69 are its outermost; row 5 keeps clear of the
    // corners.
    EXPECT_EQ(PixelAt(img, 0, 5), RGB(255, 255, 255)) << "raised edge: highlight outside left";
    EXPECT_EQ(PixelAt(img, 69, 5), RGB(105, 105, 105)) << "dark shadow outside right";
    SaveScreen(raised, "skin_button_raised");
}

TEST_F(SkinButton, HoverButtonFollowsTheHighlight) {
    CHoverButton hb(host.get());
    hb.setText(QStringLiteral("放大"));
    hb.setGeometry(100, 20, 60, 22);
    hb.show();
    const QImage rest = Render(hb);
    EXPECT_EQ(PixelAt(rest, 0, 0), RGB(160, 160, 160));
    QTest::mouseMove(&hb, QPoint(10, 10));
    ASSERT_TRUE(hb.IsHover());
    const QImage hover = Render(hb);
    EXPECT_EQ(PixelAt(hover, 0, 0), RGB(51, 153, 255));
    SaveScreen(hb, "hover_button");
    // The fixture's Leave sends to its own button, so this one needs an event of its own.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&hb, &leave);
    EXPECT_FALSE(hb.IsHover());
}

} // namespace

// The caption is measured, then drawn into the measured rectangle: it must hold the whole caption in every
// size of the dialog fonts, not wrap its last character out of sight ("检索" shown as "检").
TEST_F(SkinButton, ACaptionShowsAllItsCharactersInEverySize) {
    // Counts the columns holding at least one dark pixel. The two top and bottom rows are left
    // out, since a horizontal frame line there would turn every column into ink.
    const auto inkColumns = [](const QImage& img) {
        int columns = 0;
        for (int x = 0; x < img.width(); ++x) {
            bool ink = false;
            for (int y = 2; y < img.height() - 2 && !ink; ++y) {
                ink = qGray(img.pixel(x, y)) < 110;
            }
            columns += ink ? 1 : 0;
        }
        return columns;
    };
    for (int pixels = 8; pixels <= 16; ++pixels) {
        for (const char* face : {"宋体", "黑体"}) {
            int ink[2] = {0, 0};
            for (int n = 0; n < 2; ++n) {
                // A new button for each caption, gone at the end of the round, so two captions
                // never overlap on the host.
                CSkinButton caption(host.get());
                caption.setText(n == 0 ? QStringLiteral("检") : QStringLiteral("检索"));
                caption.setFont(gdi::Font(face, -pixels).QtFont());
                caption.setGeometry(10, 60, 60, 22);
                caption.show();
                ink[n] = inkColumns(Render(caption));
            }
            // If one character inks 10 columns, two must ink at least 2 * 10 - 2 = 18; a lost
            // second character would leave about 10. The 2 allows for characters of slightly
            // different width.
            EXPECT_GE(ink[1], 2 * ink[0] - 2) << face << " " << pixels;
        }
    }
}
