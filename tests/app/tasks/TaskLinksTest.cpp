// The task links under the tree: numbering, enabled rows, hovering and clicks.
#include "../AppTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/tasks/CDlgMenuView.h"

#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

// The application comes before any widget.
struct AppFirst {
    AppFirst() { EnsureApp(); }
};

// The base is built before the members, so the application already exists when the view member, a
// widget, is constructed. Moving that call into this constructor's body would come too late.
struct Links : AppFirst {
    Links() {
        // The header takes index 0, so the links are rows 1 to 4 in the order they are added.
        view.AddItem(0, 0, "快捷菜单");
        view.AddItem(cmd::kAddUnit, 207, "新增单位");
        view.AddItem(cmd::kAddSubUnit, 208, "新增下属单位");
        view.AddItem(cmd::kNewArchive, 321, "新建廉政电子档案");
        view.AddItem(cmd::kSortOrder, 210, "排序");
        // The rule looks the id up in the set on every call, so a test can disable a link after
        // construction by changing the set alone.
        view.SetEnabledRule([this](int id) { return disabled.count(id) == 0; });
        view.SetCommandTarget([this](int id) { sent.push_back(id); });
        // Five rows of 22 plus 5 make 115 pixels, one more than the last row's bottom at 114.
        view.resize(200, 5 * 22 + 5);
        view.show();
        image = Render(view);
    }
    QPoint RowCentre(int row) const {
        const gdi::Rect& r = view.Items()[static_cast<std::size_t>(row)].rect;
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // True when the row's text holds a pixel of the colour.
    bool RowHas(int row, gdi::COLORREF colour) {
        return RowHasPixel(row, [colour](gdi::COLORREF c) { return c == colour; });
    }
    // True when the row's text shows the hot orange (anti-aliased edges aside).
    bool RowIsOrange(int row) {
        // The bounds are strict: red 221 to 255, green 71 to 139, blue 0 to 59. White fails on
        // green and blue.
        return RowHasPixel(row, [](gdi::COLORREF c) {
            return gdi::GetRValue(c) > 220 && gdi::GetGValue(c) > 70 && gdi::GetGValue(c) < 140 &&
                   gdi::GetBValue(c) < 60;
        });
    }
    template <class Pred>
    bool RowHasPixel(int row, Pred pred) {
        // Drawn afresh on each call, since the picture held from before shows the row as it was
        // before the latest hover or leave.
        image = Render(view);
        const gdi::Rect& r = view.Items()[static_cast<std::size_t>(row)].rect;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = 35; x < r.right; ++x) {
                if (pred(PixelAt(image, x, y))) {
                    return true;
                }
            }
        }
        return false;
    }
    CDlgMenuView view;
    std::set<int> disabled;
    std::vector<int> sent;
    QImage image;
};

} // namespace

TEST(TaskLinks, RowsAreLaidOutUnderTheHeader) {
    Links l;
    const auto& items = l.view.Items();
    EXPECT_EQ(items[0].rect.top, 0);
    EXPECT_EQ(items[0].rect.bottom, 22);
    EXPECT_EQ(items[1].rect.top, 26);
    EXPECT_EQ(items[4].rect.bottom, 26 + 4 * 22);
    EXPECT_EQ(PixelAt(l.image, 100, 0), gdi::RGB(210, 210, 210)); // the header's outline
    EXPECT_EQ(l.view.HitTest(QPoint(50, 10)), -1);                // the header never counts
    EXPECT_EQ(l.view.HitTest(l.RowCentre(2)), 2);
}

TEST(TaskLinks, HoverHighlightsAnEnabledLinkAndLeavingClearsIt) {
    Links l;
    QTest::mouseMove(&l.view, l.RowCentre(1));
    EXPECT_EQ(l.view.HotItem(), 1);
    EXPECT_TRUE(l.RowIsOrange(1));
    // The event is sent by hand and handled before sendEvent returns, so the hot item can be
    // checked at once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&l.view, &leave);
    EXPECT_EQ(l.view.HotItem(), -1);
    EXPECT_FALSE(l.RowIsOrange(1));
}

TEST(TaskLinks, ADisabledLinkIsEmbossedNeverHighlightedAndSendsNothing) {
    Links l;
    l.disabled = {cmd::kAddSubUnit};
    QTest::mouseMove(&l.view, l.RowCentre(2));
    // A disabled row still becomes the hot item; only its colour stays unchanged.
    EXPECT_EQ(l.view.HotItem(), 2);
    EXPECT_FALSE(l.RowIsOrange(2));
    EXPECT_TRUE(l.RowHas(2, gdi::RGB(0xFF, 0xFF, 0xFF))); // the light half of the embossed text
    QTest::mouseClick(&l.view, Qt::LeftButton, Qt::NoModifier, l.RowCentre(2));
    EXPECT_TRUE(l.sent.empty());
    // The enabled row's click shows that clicks do reach the view, and the header's click after it
    // must add nothing.
    QTest::mouseClick(&l.view, Qt::LeftButton, Qt::NoModifier, l.RowCentre(4));
    QTest::mouseClick(&l.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_EQ(l.sent, (std::vector<int>{cmd::kSortOrder}));
}
