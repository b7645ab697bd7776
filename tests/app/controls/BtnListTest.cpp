/*
 * Drives a CBtnList with mouse events and checks what it tells its parent and what it paints. The
 * fixture's host answers WM_NOTIFY by writing code, control id, row and current selection into one
 * string, so a test can see the state of the list at the moment of sending. A test calls Create on
 * the list before it adds rows, and shows the host before it grabs a picture. Rows are addressed
 * by y position, in multiples of kRowHeight.
 */
#include "ControlsTestSupport.h"
#include "app/controls/CBtnList.h"

#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr int kListId = 1010;

class BtnList : public WidgetFixture {
protected:
    // The string is built while the message is being handled; reading GetCurSel later would miss
    // the order of notification and selection. Row 3 clicked while row 1 is selected gives
    // "-2:1010:3:1".
    BtnList() {
        host.resize(260, 240);
        // The parent reads the row and the list's selection while the notification is handled.
        host.Listen(ui::WM_NOTIFY, [this](ui::LPARAM l) {
            const auto* notify = reinterpret_cast<const BtnListNotify*>(l);
            return std::to_string(notify->hdr.code) + ":" + std::to_string(notify->hdr.idFrom) + ":" +
                   std::to_string(notify->nRow) + ":" + std::to_string(list.GetCurSel());
        });
    }
    void Fill() {
        for (const char* caption : {"1.JPG格式档案", "2.DOC格式档案", "3.XLS格式档案", "4.PDF格式档案"}) {
            list.AddItem(caption);
        }
    }
    void ClickRow(int y) { QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(40, y)); }

    // The host is declared first, so the list is destroyed before it. In the other order the host,
    // as Qt parent, would delete a list that is a member and not on the heap.
    MessageHost host;
    CBtnList list;
};

TEST_F(BtnList, NotifiesTheParentBeforeChangingTheSelection) {
    // The rectangle holds left, top, right and bottom, so 10, 10, 210, 180 becomes a widget 200
    // wide and 170 high.
    ASSERT_TRUE(list.Create({10, 10, 210, 180}, &host, kListId));
    Fill();
    EXPECT_EQ(list.parentWidget(), &host);
    EXPECT_EQ(list.geometry(), QRect(10, 10, 200, 170));
    EXPECT_EQ(list.windowTitle().toStdString(), "BtnList");

    // SetCurSel notifies too: it accounts for the first of the four messages, row 1 with selection
    // 0, the row selected at the start.
    list.SetCurSel(1);
    ClickRow(3 * CBtnList::kRowHeight + 5);
    ClickRow(3 * CBtnList::kRowHeight + 30);
    ClickRow(4 * CBtnList::kRowHeight + 2); // below the last row: nothing but a repaint
    // Called directly, it sends the current row again, which is the fourth message.
    list.NotifyParent();
    ASSERT_EQ(host.received.size(), 4u);
    EXPECT_EQ(host.received[0].detail, "-2:1010:1:0") << "sent before the row becomes the selected row";
    EXPECT_EQ(host.received[1].detail, "-2:1010:3:1");
    EXPECT_EQ(host.received[2].detail, "-2:1010:3:3") << "the selected row again notifies again";
    EXPECT_EQ(host.received[3].detail, "-2:1010:3:3");
    EXPECT_EQ(host.received[0].wParam, static_cast<ui::WPARAM>(kListId));
    EXPECT_EQ(list.GetCurSel(), 3);
}

TEST_F(BtnList, AmpersandsInCaptionsShowAsThemselves) {
    ASSERT_TRUE(list.Create({0, 0, 200, 200}, &host, kListId));
    list.AddItem("1.JPG格式档案"); // the selected row, in red
    list.AddItem("&&&&&&&&");
    list.AddItem("&&&&");
    list.AddItem("A&B");
    list.AddItem("AB");
    host.show();
    const QImage img = Grab(list);
    // The strips below begin 4 pixels inside a row and are 8 shorter than it, which keeps the
    // frame lines out of the ink. The factors 2 and 3 ask for more than one and a half times the
    // ink: 20 columns for four ampersands need over 30 for eight.
    const int h = CBtnList::kRowHeight;
    // Eight ampersands take twice the ink of four, not the same as under mnemonic rules.
    EXPECT_GT(InkColumns(img, QRect(0, h + 4, 200, h - 8)) * 2, InkColumns(img, QRect(0, 2 * h + 4, 200, h - 8)) * 3);
    // Under mnemonic rules "A&B" would show as "AB": the ampersand's own width tells them apart.
    EXPECT_GT(InkRight(img, QRect(0, 3 * h + 4, 200, h - 8)), InkRight(img, QRect(0, 4 * h + 4, 200, h - 8)) + 3);
}

TEST_F(BtnList, PaintsRowsSelectionBarAndHover) {
    ASSERT_TRUE(list.Create({0, 0, 200, 160}, &host, kListId));
    Fill();
    list.SetCurSel(2);
    host.show();
    // The pointer must be over row 1 before the grab. The picture then holds three states at once:
    // row 0 plain, row 1 hovered, row 2 selected.
    QTest::mouseMove(&list, QPoint(60, CBtnList::kRowHeight + 17));
    const QImage img = Grab(list);
    // Row frames share their border lines.
    EXPECT_EQ(PixelAt(img, 100, 0), CBtnList::kFrameColour);
    EXPECT_EQ(PixelAt(img, 100, CBtnList::kRowHeight), CBtnList::kFrameColour);
    EXPECT_EQ(PixelAt(img, 100, CBtnList::kRowHeight + 1), gdi::RGB(255, 255, 255));
    // The selected row's bar at its left edge.
    EXPECT_EQ(PixelAt(img, 1, 2 * CBtnList::kRowHeight + 10), CBtnList::kSelectedColour);
    EXPECT_EQ(PixelAt(img, 3, 2 * CBtnList::kRowHeight + 10), gdi::RGB(255, 255, 255));
    // The darkest pixel of a caption shows its colour (smoothed strokes blend it with white).
    auto ink = [&img](int row) {
        // Starts at white, so a row without ink returns white and fails the colour tests below.
        gdi::COLORREF darkest = 0xFFFFFF;
        // Starting at x 10 skips the selection bar, and the y range leaves out the border lines,
        // which could otherwise be the darkest pixels.
        for (int x = 10; x < 190; ++x) {
            for (int y = row * CBtnList::kRowHeight + 2; y < (row + 1) * CBtnList::kRowHeight - 1; ++y) {
                const gdi::COLORREF c = PixelAt(img, x, y);
                if (gdi::GetRValue(c) + gdi::GetGValue(c) + gdi::GetBValue(c) <
                    gdi::GetRValue(darkest) + gdi::GetGValue(darkest) + gdi::GetBValue(darkest)) {
                    darkest = c;
                }
            }
        }
        return darkest;
    };
    const gdi::COLORREF selected = ink(2);
    const gdi::COLORREF hover = ink(1);
    const gdi::COLORREF plain = ink(0);
    // Red is the low byte of a COLORREF, so 0x0000CC is red 204 with no green or blue. Smoothing
    // lifts the weak channels towards white, hence margins instead of exact values.
    EXPECT_GT(gdi::GetRValue(selected), gdi::GetGValue(selected) + 100) << "red 0x0000CC";
    EXPECT_LT(std::abs(gdi::GetGValue(selected) - gdi::GetBValue(selected)), 8);
    EXPECT_GT(gdi::GetRValue(hover), gdi::GetGValue(hover) + 60) << "orange 0x0066FF";
    EXPECT_GT(gdi::GetGValue(hover), gdi::GetBValue(hover) + 40);
    EXPECT_EQ(gdi::GetRValue(plain), gdi::GetBValue(plain)) << "black";
    EXPECT_LT(gdi::GetRValue(plain), 100);
    SaveScreen(list, "button_list");
}

TEST_F(BtnList, WithoutCaptionsItIsWhiteAndIgnoresClicks) {
    ASSERT_TRUE(list.Create({0, 0, 120, 80}, &host, kListId));
    host.show();
    // With a caption this click would hit row 0; without one there is no row to report.
    ClickRow(10);
    EXPECT_TRUE(host.received.empty());
    const QImage img = Grab(list);
    // Samples y 0, 9 and so on to 72. The first sample also shows that no frame line is drawn at
    // the top.
    for (int y = 0; y < 80; y += 9) {
        EXPECT_EQ(PixelAt(img, 60, y), gdi::RGB(255, 255, 255)) << y;
    }
}

} // namespace
