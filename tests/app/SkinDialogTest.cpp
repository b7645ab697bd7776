/*
 * Checks CSkinDialog against two templates registered in code: what it paints, where it keeps its
 * close button, how it closes and what it frees. The fixture registers the templates before a test
 * builds its dialog, because the constructor is given just a template id. Painting tests then call
 * Create, show and Render and compare pixels, while the modal tests queue a script or an answer in
 * a DialogSeam before DoModal, which would otherwise have nothing to end it.
 */
#include "app/dialogs/CSkinDialog.h"

#include "AppTestSupport.h"
#include "app/controls/ISearchDropDown.h"
#include "platform/ui/DialogSeam.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ui::IDCANCEL;
using ui::IDOK;
constexpr int kTemplate = 9101;
constexpr int kTemplateNoClose = 9102;
constexpr int kEdit = 1040;

void RegisterTemplates() {
    using ui::ControlKind;
    ui::DialogTemplate t;
    t.id = kTemplate;
    // Template units, not pixels: cx is 260, yet the painting test reads column 300.
    t.cx = 260;
    t.cy = 150;
    t.style = ui::kPopup | ui::kCentred;
    t.controls = {
        {ControlKind::Static, 1142, "单位名称:", 13, 34, 60, 8},
        {ControlKind::Edit, kEdit, "", 13, 45, 230, 14},
        {ControlKind::ListView, 1065, "", 13, 64, 230, 40},
        {ControlKind::Static, 1167, "", 13, 110, 20, 8},
        {ControlKind::Static, 1168, "", 37, 110, 20, 8},
        {ControlKind::Static, 1169, "", 61, 110, 20, 8},
        {ControlKind::Button, IDOK, "确定", 150, 131, 45, 13},
        {ControlKind::Button, IDCANCEL, "关闭", 200, 131, 45, 13},
        {ControlKind::Button, IDC_SKIN_CLOSE, "", 240, 4, 12, 12},
    };
    ui::DialogTemplates::Add(t);
    // The second template is the first under another id without its last control, so the close
    // button must stay last in the list.
    t.id = kTemplateNoClose;
    t.controls.pop_back();
    ui::DialogTemplates::Add(t);
}

class TestDialog : public CSkinDialog {
public:
    // The caption is set after the base is built but before Create, so the window title can be
    // taken from it.
    explicit TestDialog(int tpl = kTemplate, std::string caption = "更多条件检索...") : CSkinDialog(tpl) {
        m_strCaption = std::move(caption);
    }
    int extraDraws = 0;

protected:
    // Counts paints. Tests ask for more than 0, not an exact number, because show and Render may
    // each cause one.
    void OnDrawExtra(gdi::Dc&) override { ++extraDraws; }
};

// A stand-in for a search box: records that the dialog closed its drop-down.
class FakeSearch : public QLineEdit, public ISearchDropDown {
public:
    using QLineEdit::QLineEdit;
    int closed = 0;
    void CloseDropDownWithoutChoice() override { ++closed; }
};

class SkinDialog : public ::testing::Test {
protected:
    // Runs for each test, so in one process the same two ids are added repeatedly and Add has to
    // accept that.
    void SetUp() override {
        EnsureApp();
        RegisterTemplates();
    }
};

TEST_F(SkinDialog, PaintsBandsFrameAndCaption) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    const QImage img = Render(dlg);
    const int w = img.width();
    const int h = img.height();
    const gdi::Bitmap title = gdi::LoadBitmap(143);
    const gdi::Bitmap bottom = gdi::LoadBitmap(142);
    // Frame on all four edges, 117,115,108.
    for (auto [x, y] : {std::pair{0, 50}, {w - 1, 50}, {50, 0}, {50, h - 1}}) {
        EXPECT_EQ(PixelAt(img, x, y), CSkinDialog::kFrameColour) << x << "," << y;
    }
    // Title band rows 1..36 come from bitmap 143, bottom band from 142; the rest is white.
    EXPECT_EQ(PixelAt(img, w - 40, 20), title.GetPixel(0, 20));
    // Dialog row y shows bitmap row y without an offset, so row 36 is the last of the title band.
    // Column w - 40 stays left of the close button, which starts at w - 25.
    EXPECT_EQ(PixelAt(img, w - 40, 36), title.GetPixel(0, 36));
    EXPECT_EQ(PixelAt(img, w - 40, 37), gdi::RGB(255, 255, 255));
    // The bottom band is anchored to the lower edge: its bitmap row 0 lies at h - 37, and the row
    // above is white.
    EXPECT_EQ(PixelAt(img, 300, h - 37), bottom.GetPixel(0, 0));
    EXPECT_EQ(PixelAt(img, 300, h - 38), gdi::RGB(255, 255, 255));
    // Caption ink (dark pixels) inside the band, starting right of x = 5.
    int darkest = 255;
    int firstInk = -1;
    // Columns form the outer loop, so the first dark pixel found is the leftmost. Were there none,
    // firstInk would stay -1 and fail the check against 5.
    for (int x = 1; x < 200; ++x) {
        for (int y = 1; y < 37; ++y) {
            const int g = gdi::GetGValue(PixelAt(img, x, y));
            if (g < 100 && firstInk < 0) {
                firstInk = x;
            }
            darkest = std::min(darkest, g);
        }
    }
    EXPECT_LT(darkest, 60);
    EXPECT_GE(firstInk, 5);
    EXPECT_GT(dlg.extraDraws, 0);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "更多条件检索...") << "window lists name the dialog by its caption";
    SaveScreen(dlg, "skin_dialog");
}

TEST_F(SkinDialog, ColoursWellKnownControls) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    const QImage img = Render(dlg);
    const gdi::Rect list = dlg.GetControlRect(dlg.GetDlgItem(1065));
    // One pixel left of the list's own rectangle: the line is drawn around the control, not in it.
    EXPECT_EQ(PixelAt(img, list.left - 1, list.top + 5), gdi::RGB(160, 160, 160));
    const gdi::Rect yellow = dlg.GetControlRect(dlg.GetDlgItem(1167));
    EXPECT_EQ(PixelAt(img, yellow.left + 2, yellow.top), gdi::RGB(252, 242, 154));
    // The bottom of a rectangle is exclusive, so bottom - 1 is the last row. The top and last rows
    // differ because the colour runs from light to dark.
    EXPECT_EQ(PixelAt(img, yellow.left + 2, yellow.bottom - 1), gdi::RGB(239, 220, 49));
    const gdi::Rect red = dlg.GetControlRect(dlg.GetDlgItem(1169));
    EXPECT_EQ(PixelAt(img, red.left + 2, red.bottom - 1), gdi::RGB(215, 0, 0));
}

TEST_F(SkinDialog, CloseButtonStaysTwentyFivePixelsFromTheRight) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // The template's button and the member are one object, so moving m_btnClose moves the control
    // on screen.
    EXPECT_EQ(dlg.GetDlgItem(IDC_SKIN_CLOSE), &dlg.m_btnClose);
    EXPECT_EQ(dlg.m_btnClose.pos(), QPoint(dlg.width() - 25, 6));
    dlg.show();
    dlg.resize(dlg.width() + 70, dlg.height() + 20);
    // After growing by 70 the button must have moved right by 70 too; its top stays at 6.
    EXPECT_EQ(dlg.m_btnClose.pos(), QPoint(dlg.width() - 25, 6));
}

TEST_F(SkinDialog, TemplateWithoutCloseButtonStillPaints) {
    TestDialog dlg(kTemplateNoClose, "");
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    const QImage img = Render(dlg);
    const gdi::Bitmap title = gdi::LoadBitmap(143);
    // With no caption and no close button nothing may interrupt the band, so row 18 is sampled at
    // columns 1, 8, 15 and on to the right edge.
    for (int x = 1; x < img.width() - 1; x += 7) {
        EXPECT_EQ(PixelAt(img, x, 18), title.GetPixel(0, 18)) << "empty caption draws nothing at x " << x;
    }
}

TEST_F(SkinDialog, EnterInAnEditNeverClosesButEscapeDoes) {
    ui::DialogSeam seam;
    // Queued first because DoModal does not return until the dialog closes; the script runs while
    // it is open.
    seam.QueueScript([](ui::Dialog& d) {
        QWidget* edit = d.GetDlgItem(kEdit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(d.IsRunningModal());
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    TestDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(SkinDialog, CloseButtonCancels) {
    ui::DialogSeam seam;
    // The answer is the close button's id but the result is IDCANCEL: the dialog turns one into
    // the other.
    seam.QueueAnswer(IDC_SKIN_CLOSE);
    TestDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(SkinDialog, TitleBandIsTheCaptionOnlyOnTheSurface) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    struct Probe : TestDialog {
        using TestDialog::OnNcHitTest;
    };
    auto& probe = static_cast<Probe&>(static_cast<TestDialog&>(dlg));
    // The same limit as the painted band: row 36 still drags the window, row 37 does not.
    EXPECT_EQ(probe.OnNcHitTest({10, 36}), ui::HTCAPTION);
    EXPECT_EQ(probe.OnNcHitTest({10, 37}), ui::HTCLIENT);
}

TEST_F(SkinDialog, ClickOnTheSurfaceClosesSearchDropDowns) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto* search = new FakeSearch(&dlg);
    dlg.m_arrOwned.emplace_back(search);
    dlg.show();
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(200, 120));
    EXPECT_EQ(search->closed, 1);
}

TEST_F(SkinDialog, OwnedObjectsGoWithTheWindow) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // A QPointer turns null when its object is deleted. The object has no parent, so the entry in
    // m_arrOwned is what must free it, during DestroyWindow and while dlg itself still exists.
    QPointer<QObject> owned = new QObject;
    dlg.m_arrOwned.emplace_back(owned.data());
    dlg.DestroyWindow();
    EXPECT_TRUE(owned.isNull());
    EXPECT_TRUE(dlg.m_arrOwned.empty());
}

} // namespace
