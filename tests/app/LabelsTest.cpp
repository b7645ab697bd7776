/*
 * Checks the percentage bar, the label and the link by what they paint and by what their getters
 * report. Each test puts its control on a fresh white host, renders it to an image and reads
 * pixels, either one by one or through the helpers that measure the extent of the ink and the
 * contrast of text. The bar's tests rest on its arithmetic from position to percentage and to
 * pixel columns. The link's tests replace the function that opens a target, which all links share,
 * and so have to put it back.
 */
#include "app/controls/CLabelCtrl.h"
#include "app/controls/CPercentProgressCtrl.h"
#include "common/widgets/CStaticLink.h"

#include "AppTestSupport.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using gdi::RGB;

namespace {

// The host is a member, so a control on a test's stack is destroyed first and leaves the host's
// list of children. In the other order the host would delete an object that is not on the heap.
class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        host = std::make_unique<QWidget>();
        host->resize(320, 120);
        QPalette pal = host->palette();
        pal.setColor(QPalette::Window, Qt::white);
        host->setPalette(pal);
        host->setAutoFillBackground(true);
    }
    std::unique_ptr<QWidget> host;
};

// Columns that hold ink of a colour other than the background.
gdi::Rect InkOf(const QImage& img, gdi::COLORREF background) {
    // Starts inside out, so the first pixel of ink sets all four sides. Right and bottom are one
    // past the last ink; an image without ink returns right -1, less than left.
    gdi::Rect box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (PixelAt(img, x, y) != background) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

TEST_F(Labels, ProgressWithAnEmptyRangePaintsNothing) {
    CPercentProgressCtrl bar(host.get());
    bar.setGeometry(10, 10, 200, 20);
    // Minimum and maximum are equal, so no share can be computed: the bar must show neither a
    // percentage nor a filled part.
    bar.SetRange(0, 0);
    bar.SetPos(5);
    host->show();
    QImage img(bar.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    // Rendered without flags, so that Qt does not paint the window's background itself. Magenta
    // that survives proves that the control painted nothing.
    bar.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(PixelAt(img, 100, 10), RGB(255, 0, 255));
    EXPECT_EQ(bar.DisplayText(), "");
}

TEST_F(Labels, ProgressTruncatesThePercentageAndSplitsTheColours) {
    CPercentProgressCtrl bar(host.get());
    bar.setGeometry(10, 10, 200, 22);
    bar.SetRange32(0, 1000);
    host->show();
    // 999 of 1000 is 99.9 percent and is cut to 99, so 100% appears only at the very end.
    bar.SetPos(999);
    EXPECT_EQ(bar.DisplayText(), "99%");
    bar.SetPos(370);
    EXPECT_EQ(bar.DisplayText(), "37%");
    const QImage img = Render(bar);
    EXPECT_EQ(PixelAt(img, 2, 2), RGB(51, 153, 255)) << "filled part in the highlight colour";
    EXPECT_EQ(PixelAt(img, 198, 2), RGB(240, 240, 240)) << "rest in the button face";
    // 370 of 1000 on 200 pixels is 74 columns of bar: 0 to 73 are filled, and column 74 is the
    // first of the rest.
    EXPECT_EQ(PixelAt(img, 73, 2), RGB(51, 153, 255));
    EXPECT_EQ(PixelAt(img, 74, 2), RGB(240, 240, 240));
    SaveScreen(bar, "percent_progress");
}

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels are made
// linear first, since their stored values do not grow evenly with light.
double Luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The strongest contrast a pixel of the band has with the fill: that of the text's solid strokes.
double TextContrast(const QImage& img, const QRect& band, QRgb fill) {
    // 1 is the ratio of a colour with itself, the least there can be; black on white gives 1.05 /
    // 0.05 = 21. Taking the best pixel ignores the paler, smoothed edges of the letters.
    double best = 1;
    // The last row and column of a QRect belong to it, hence the inclusive loops: a band of 16
    // rows from 3 ends at 18.
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const double a = Luminance(img.pixel(x, y));
            const double b = Luminance(fill);
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
    }
    return best;
}

} // namespace

// "50%" stands half on the bar and half on the rest: both halves read, whatever the system's colours.
TEST_F(Labels, ProgressTextReadsOnTheBarAndOnTheRest) {
    CPercentProgressCtrl bar(host.get());
    bar.setGeometry(10, 10, 200, 22);
    bar.SetRange32(0, 100);
    host->show();
    bar.SetPos(50);
    QImage img = Render(bar);
    // Position 50 of 100 puts the split at column 100, so the two bands cover 80 to 99 and 100 to
    // 119. The fill is sampled near the bar's ends, away from the text.
    EXPECT_GE(TextContrast(img, QRect(80, 3, 20, 16), img.pixel(2, 2)), 4.5) << "on the bar";
    EXPECT_GE(TextContrast(img, QRect(100, 3, 20, 16), img.pixel(198, 2)), 4.5) << "on the rest";
    SaveScreen(bar, "percent_progress_half");
    // Colours that read on each other keep the split: each half in the other half's colour.
    bar.SetBarColour(RGB(0, 0, 128));
    bar.SetBkColour(RGB(255, 255, 255));
    img = Render(bar);
    bool white = false;
    bool navy = false;
    for (int y = 3; y < 19; ++y) {
        for (int x = 80; x < 100; ++x) {
            // On the navy bar the text takes the other half's white; one bright pixel is enough.
            white = white || qGray(img.pixel(x, y)) > 200;
        }
        for (int x = 100; x < 120; ++x) {
            const QRgb p = img.pixel(x, y);
            // Smoothed letters rarely hold the pure colour, so a pixel counts as navy when blue
            // clearly outweighs a low red.
            navy = navy || (qBlue(p) > qRed(p) + 60 && qRed(p) < 100);
        }
    }
    EXPECT_TRUE(white && navy);
}

TEST_F(Labels, ProgressRepaintsOnlyWhenTheBarMoves) {
    CPercentProgressCtrl bar(host.get());
    bar.setGeometry(10, 10, 100, 20);
    host->show();
    bar.SetRange(0, 1000);
    bar.SetPos(500);
    // Counted after the setup, so only repaints caused by the calls below matter.
    const int after = bar.RedrawCount();
    bar.SetPos(500);
    EXPECT_EQ(bar.RedrawCount(), after);
    // The bar has 1000 steps on 100 pixels, ten to a pixel. 500 and 505 both end at column 50,
    // while 520 reaches 52 and repaints once.
    bar.SetPos(505);
    EXPECT_EQ(bar.RedrawCount(), after) << "less than one pixel of bar";
    // The returned value is the position before the call. It is 505, so a move too small to
    // repaint was still stored.
    EXPECT_EQ(bar.SetPos(520), 505);
    EXPECT_EQ(bar.RedrawCount(), after + 1);
    // Returns the step that applied before, 1. The step of 10 then takes the position from 520 to
    // 530.
    EXPECT_EQ(bar.SetStep(10), 1);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 530);
    std::pair<int, int> range;
    // With true the call returns the lower limit, and the pair receives both limits.
    EXPECT_EQ(bar.GetRange(true, &range), 0);
    EXPECT_EQ(range.second, 1000);
}

TEST_F(Labels, CustomTextReplacesThePercentageUntilEmptied) {
    CPercentProgressCtrl bar(host.get());
    bar.SetPos(40);
    EXPECT_EQ(bar.DisplayText(), "40%");
    bar.SetText("正在导入...");
    EXPECT_EQ(bar.DisplayText(), "正在导入...");
    EXPECT_EQ(bar.GetText(), "正在导入...");
    // Empty text means no custom text. The position of 40 was kept all along, so the percentage
    // returns unchanged.
    bar.SetText("");
    EXPECT_EQ(bar.DisplayText(), "40%");
}

TEST_F(Labels, AlignmentBitsFollowTheLastCall) {
    CLabelCtrl label(host.get());
    EXPECT_EQ(label.Style(), CLabelCtrl::SS_LEFT);
    label.SetAlignment(1);
    EXPECT_EQ(label.Style(), CLabelCtrl::SS_CENTER);
    // The new alignment has to replace the old bits; merely added to them, the centre bit would
    // remain beside the right one.
    label.SetAlignment(2);
    EXPECT_EQ(label.Style(), CLabelCtrl::SS_RIGHT);
    // For 7 the style reads the same as after the call with 2.
    label.SetAlignment(7);
    EXPECT_EQ(label.Style(), CLabelCtrl::SS_RIGHT);
}

TEST_F(Labels, LabelDrawsAlignedInItsColour) {
    CLabelCtrl label(host.get());
    label.setGeometry(10, 10, 200, 24);
    label.setWindowTitle(QStringLiteral("128 人"));
    label.SetTextColor(RGB(0, 0, 255));
    label.SetFontBold(true);
    label.SetAlignment(2);
    host->show();
    // Grabbed from the host, so the white ground shows wherever the label paints nothing. The
    // image's origin is the label's corner.
    const QImage img = host->grab(label.geometry()).toImage();
    const gdi::Rect ink = InkOf(img, RGB(255, 255, 255));
    // Right-aligned text ends at the label's width of 200; four pixels are allowed for the empty
    // space beside the last character.
    EXPECT_GE(ink.right, 196);
    EXPECT_LE(ink.right, 200);
    EXPECT_GT(ink.left, 100);
    bool blue = false;
    for (int x = ink.left; x < ink.right; ++x) {
        for (int y = 0; y < img.height(); ++y) {
            blue = blue || PixelAt(img, x, y) == RGB(0, 0, 255);
        }
    }
    EXPECT_TRUE(blue);
    // 700 is the bold weight of a Windows font description.
    EXPECT_EQ(label.Log().Weight(), 700);
    SaveScreen(label, "label_right_bold");
}

TEST_F(Labels, DisabledLabelUsesTheInactiveCaptionColour) {
    CLabelCtrl label(host.get());
    label.setGeometry(10, 10, 200, 24);
    label.setWindowTitle(QStringLiteral("档案总数"));
    label.SetTextColor(RGB(255, 0, 0));
    // The red set above must give way as long as the label is disabled.
    label.setEnabled(false);
    host->show();
    const QImage img = host->grab(label.geometry()).toImage();
    bool inactive = false;
    bool red = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Anti-aliased ink: the darkest pixels carry the slate colour 67,78,84, never red.
            const gdi::COLORREF c = PixelAt(img, x, y);
            inactive = inactive || (gdi::GetRValue(c) < 120 && gdi::GetRValue(c) < gdi::GetBValue(c));
            red = red || gdi::GetRValue(c) > gdi::GetGValue(c) + 40;
        }
    }
    EXPECT_TRUE(inactive);
    EXPECT_FALSE(red);
    SaveScreen(label, "label_disabled");
}

TEST_F(Labels, AnAutoDeleteLinkOfItsOwnGoesWhenItsWindowCloses) {
    // Neither link has a parent, so the second argument alone decides whether closing destroys it.
    // The guarded pointers become null when their object goes.
    QPointer<CStaticLink> kept = new CStaticLink("https://example.org", false);
    QPointer<CStaticLink> gone = new CStaticLink("https://example.org", true);
    for (CStaticLink* link : {kept.data(), gone.data()}) {
        link->show();
        link->close();
    }
    // Qt puts off such a deletion until an event loop handles it. None runs here, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    ASSERT_FALSE(kept.isNull());
    // Closing only hid this link, so the test has to delete it.
    delete kept.data();
}

TEST_F(Labels, LinkVisitsAndBeepsWhenTheOpenFails) {
    std::vector<std::string> opened;
    bool succeed = true;
    // The opener belongs to the class, not to one link, and this one refers to local variables. It
    // records the target and returns what the test has chosen, so no browser starts.
    CStaticLink::SetOpener([&](const std::string& target) {
        opened.push_back(target);
        return succeed;
    });
    CStaticLink link("", true, host.get());
    link.setGeometry(10, 40, 200, 16);
    link.setWindowTitle(QStringLiteral("https://example.org/help"));
    host->show();
    EXPECT_EQ(link.Colour(), CStaticLink::kNormal);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    SaveScreen(link, "static_link");
    // A failed open still calls the opener once, but the link must not take the visited colour;
    // the second click succeeds and does change it.
    succeed = false;
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/help") << "the window text is the target when none was given";
    EXPECT_NE(link.Colour(), CStaticLink::kVisited);
    succeed = true;
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(link.Colour(), CStaticLink::kVisited);
    // Taken back before the variables it refers to go out of scope, as later links would otherwise
    // call into them.
    CStaticLink::SetOpener(nullptr);
}

} // namespace
