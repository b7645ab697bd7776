// The owner-drawn menus: records, measuring, drawing, and the flat pop-up look with its shadow.
#include "../AppTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/menu/CMenuEx.h"
#include "app/menu/FlatMenuHook.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuColours.h"
#include "app/menu/MenuResources.h"
#include "app/menu/MenuStyle.h"
#include "platform/gdi/MemoryDc.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace menucolours;

namespace {

// The main menu of "admin" with its icons.
struct LoadedMenu {
    // The menu is handed the address of the image list, so the list is declared first: members are
    // destroyed in reverse order, and the menu is gone before the list it points to.
    LoadedMenu() : images(gdi::LoadBitmap(247), 16, gdi::kMagenta) {
        menu.LoadMenu(IDR_MAINFRAME);
        menu.SetImageList(&images);
        // A command's position in this table is its image number: kAddUnit takes image 0, kModify
        // image 3.
        const int ids[] = {cmd::kAddUnit, cmd::kAddSubUnit, cmd::kAddPerson, cmd::kModify};
        menu.SetImageIndices(ids, 4);
    }
    MenuImageList images;
    CMenuEx menu;
};

} // namespace

TEST(OwnerDrawnMenu, RecordsFollowTheResourceWithSizesAndIcons) {
    EnsureApp();
    LoadedMenu m;
    ASSERT_EQ(m.images.Count(), 17);
    const auto& bar = m.menu.Records();
    ASSERT_EQ(bar.size(), 10u);
    EXPECT_TRUE(bar[0]->subMenuFlag);
    EXPECT_EQ(bar[8]->id, cmd::kSwitchUser);
    CMenuEx* persons = m.menu.GetSubMenuAt(0);
    ASSERT_NE(persons, nullptr);
    EXPECT_EQ(persons->PopupFlag(), 1);
    // A null sub-menu has two causes: entry 8 is a plain command on the bar (kSwitchUser), and 99
    // lies beyond the ten entries.
    EXPECT_EQ(m.menu.GetSubMenuAt(8), nullptr);
    EXPECT_EQ(m.menu.GetSubMenuAt(99), nullptr);
    const CMenuEx::ItemRecord& first = *persons->Records()[0];
    EXPECT_EQ(first.text, "新增单位");
    EXPECT_EQ(first.image, 0);
    // The record stores the text width plus 10 in a pull-down, but plus 25 on the bar. MeasureItem
    // then adds 20 to a pull-down's item, so it ends up 30 wider than its text.
    EXPECT_EQ(first.width, CMenuEx::TextWidth("新增单位") + 10);
    int w = 0;
    int h = 0;
    CMenuEx::MeasureItem(first, w, h);
    EXPECT_EQ(w, first.width + 20);
    EXPECT_EQ(h, 22);
    const auto separator = std::find_if(persons->Records().begin(), persons->Records().end(),
                                        [](const auto& r) { return r->IsSeparator(); });
    ASSERT_NE(separator, persons->Records().end());
    // A separator measures 0 wide, so it has no say in the menu's width, and it is 10 high instead
    // of 22.
    CMenuEx::MeasureItem(**separator, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(bar[0]->width, CMenuEx::TextWidth("人员管理(&F)") + 25);
}

TEST(OwnerDrawnMenu, AnIdTwiceInTheTableTakesTheLaterImage) {
    EnsureApp();
    MenuImageList images(gdi::LoadBitmap(247), 16, gdi::kMagenta);
    CMenuEx menu;
    menu.LoadMenu(IDR_TREE_MENU);
    menu.SetImageList(&images);
    // kModify stands at positions 0 and 2. The later one must win, so its record ends with image 2
    // and not 0.
    const int ids[] = {cmd::kModify, cmd::kDelete, cmd::kModify};
    menu.SetImageIndices(ids, 3);
    const auto& items = menu.GetSubMenuAt(0)->Records();
    const auto modify = std::find_if(items.begin(), items.end(), [](const auto& r) { return r->id == cmd::kModify; });
    ASSERT_NE(modify, items.end());
    EXPECT_EQ((*modify)->image, 2);
}

TEST(OwnerDrawnMenu, ItemsAreDrawnFlatWithGutterSelectionAndCheckMark) {
    EnsureApp();
    LoadedMenu m;
    const CMenuEx::ItemRecord& item = *m.menu.GetSubMenuAt(0)->Records()[0];
    // The surface is one item high (22). Column 150 is sampled for the row's own colour, far from
    // the gutter, which ends with column 21.
    gdi::MemoryDc dc(160, 22);
    CMenuEx::DrawItem(dc, item, {0, 0, 160, 22}, {});
    EXPECT_EQ(dc.GetPixel(150, 11), kBackground);
    EXPECT_EQ(dc.GetPixel(21, 1), kGutter);
    EXPECT_EQ(dc.GetPixel(22, 1), kBackground);
    // The three flags are selected, grayed and checked, in that order.
    CMenuEx::DrawItem(dc, item, {0, 0, 160, 22}, {true, false, false});
    EXPECT_EQ(dc.GetPixel(0, 0), kSelectionBorder);
    EXPECT_EQ(dc.GetPixel(150, 11), kSelectionFill);
    // A grayed item is never highlighted.
    CMenuEx::DrawItem(dc, item, {0, 0, 160, 22}, {true, true, false});
    // The surface still holds the selected drawing, so this also proves that DrawItem repaints the
    // whole row: the selection fill at the same pixel has to be gone.
    EXPECT_EQ(dc.GetPixel(150, 11), kBackground);
    CMenuEx::DrawItem(dc, item, {0, 0, 160, 22}, {false, false, true});
    EXPECT_EQ(dc.GetPixel(3, 3), kSelectionBorder); // the check box of the icon cell
    // A record left at its defaults counts as a separator. Its line is one pixel high at row 4 of
    // 10, and column 40 lies to the right of the gutter.
    CMenuEx::ItemRecord separator;
    gdi::MemoryDc line(160, 10);
    CMenuEx::DrawItem(line, separator, {0, 0, 160, 10}, {});
    EXPECT_EQ(line.GetPixel(40, 4), kSeparator);
    EXPECT_EQ(line.GetPixel(40, 5), kBackground);
}

TEST(FlatMenu, ShadowDarkensWhatIsBelowByItsFactors) {
    EnsureApp();
    gdi::MemoryDc dc(40, 30);
    // The three channels differ so that each must be scaled by itself. The factor is out of 255
    // and the division drops the fraction: with 198, 200 becomes 155, 100 becomes 77 and 255
    // becomes 198.
    dc.FillSolidRect({0, 0, 40, 30}, gdi::RGB(200, 100, 255));
    DrawMenuShadow(dc, 0, 0, 40, 30);
    // Bottom rows 26..29 with 198, 214, 231, 245; columns from 6 to right - 5.
    EXPECT_EQ(dc.GetPixel(10, 26), gdi::RGB(200 * 198 / 255, 100 * 198 / 255, 255 * 198 / 255));
    EXPECT_EQ(dc.GetPixel(10, 29), gdi::RGB(200 * 245 / 255, 100 * 245 / 255, 255 * 245 / 255));
    EXPECT_EQ(dc.GetPixel(5, 27), gdi::RGB(200 * 215 / 255, 100 * 215 / 255, 255 * 215 / 255)); // corner u=0, e=1
    // The right strip covers columns 36 to 39 with the same four factors, weaker towards the
    // outside; column 38 is the third and takes 231.
    EXPECT_EQ(dc.GetPixel(38, 10), gdi::RGB(200 * 231 / 255, 100 * 231 / 255, 255 * 231 / 255));
    EXPECT_EQ(dc.GetPixel(10, 10), gdi::RGB(200, 100, 255));
    gdi::MemoryDc tiny(8, 8);
    tiny.FillSolidRect({0, 0, 8, 8}, gdi::RGB(255, 255, 255));
    DrawMenuShadow(tiny, 0, 0, 8, 8); // too small for the strips: only the corners
    // On a surface 8 wide, a strip from column 6 to right - 5 would end before it starts, so
    // nothing is drawn between the corners.
    EXPECT_EQ(tiny.GetPixel(4, 0), gdi::RGB(255, 255, 255));
}

TEST(FlatMenu, TheFrameIsFlatWithTheGutterRunningThroughIt) {
    EnsureApp();
    gdi::MemoryDc dc(100, 60);
    dc.FillSolidRect({0, 0, 100, 60}, gdi::RGB(255, 255, 255));
    PaintFlatMenuFrame(dc, 100, 60, true);
    EXPECT_EQ(dc.GetPixel(50, 0), kBorder);
    // With the shadow the frame ends four columns earlier, at 100 - 4 - 1 = 95; without it, as
    // below, the border is at column 99.
    EXPECT_EQ(dc.GetPixel(95, 30), kBorder); // the shadow takes the last four columns
    EXPECT_EQ(dc.GetPixel(50, 1), kBackground);
    EXPECT_EQ(dc.GetPixel(1, 30), kGutter);
    EXPECT_EQ(dc.GetPixel(2, 30), kGutter);
    EXPECT_EQ(dc.GetPixel(30, 2), kBackground);
    EXPECT_EQ(dc.GetPixel(20, 2), kGutter);
    gdi::MemoryDc plain(100, 60);
    PaintFlatMenuFrame(plain, 100, 60, false);
    EXPECT_EQ(plain.GetPixel(99, 30), kBorder);
}

TEST(FlatMenu, TheHookCatchesMenusOnlyAndLetsThemGo) {
    EnsureApp();
    // With the system's shadow set to 0 the menu keeps room for its own, which is where the
    // margins of 4 at the right and bottom come from. The setting outlives the test, hence the -1
    // at the end.
    SetSystemDropShadowForTests(0);
    InstallFlatMenuHook();
    LoadedMenu m;
    QWidget owner;
    // The popup has two owners, the pointer and its parent widget. It is declared after the parent
    // and so dies first, taking itself off the parent's list; the other way round it would be
    // deleted twice.
    std::unique_ptr<QMenu> popup(m.menu.GetSubMenuAt(0)->CreatePopupMenu(&owner, {}, {}));
    // Polishing lets the hook see the widget without showing it. The line edit goes the same way
    // and must be passed over.
    popup->ensurePolished();
    QLineEdit edit;
    edit.ensurePolished();
    EXPECT_TRUE(IsFlatMenuWindow(popup.get()));
    EXPECT_FALSE(IsFlatMenuWindow(&edit));
    EXPECT_TRUE(popup->property("CoolMenu_oldProc").isValid());
    EXPECT_EQ(popup->contentsMargins(), QMargins(0, 0, 4, 4));
    // Taken while the margins are in force, to be compared with the narrower size once the hook is
    // removed.
    const QSize withShadow = popup->sizeHint();
    popup->popup(QPoint(10, 10));
    QApplication::processEvents();
    const QImage shot = popup->grab().toImage();
    EXPECT_EQ(PixelAt(shot, shot.width() / 2, 0), kBorder);
    popup->hide();
    // A plain menu of someone else's gets the same look.
    QMenu plain(&owner);
    plain.addAction(QStringLiteral("修改..."));
    plain.addSeparator();
    plain.addAction(QStringLiteral("删除..."))->setEnabled(false);
    plain.addAction(QStringLiteral("排序"));
    plain.popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_TRUE(IsFlatMenuWindow(&plain));
    const QImage plainShot = plain.grab().toImage();
    EXPECT_EQ(PixelAt(plainShot, 10, plainShot.height() / 2), kGutter);
    plain.hide();
    // The popup is still alive here: removal has to undo what was done to existing menus, not just
    // stop catching new ones.
    RemoveFlatMenuHook();
    EXPECT_FALSE(popup->property("CoolMenu_oldProc").isValid());
    EXPECT_FALSE(IsFlatMenuWindow(popup.get()));
    EXPECT_EQ(popup->contentsMargins(), QMargins());
    EXPECT_LT(popup->sizeHint().width(), withShadow.width());
    SetSystemDropShadowForTests(-1);
}

TEST(FlatMenu, MenusShowTheStateTheDispatchGives) {
    EnsureApp();
    const MenuItems items = BuildPrunedMainMenu({1, false, false, false, "admin", [](int m) { return m == 1; }});
    CMenuEx menu;
    menu.LoadFromItems(items);
    std::vector<int> chosen;
    QWidget owner;
    std::unique_ptr<QMenuBar> bar(menu.CreateMenuBar(
        &owner, [&chosen](int id) { chosen.push_back(id); },
        [](int id) {
            // The second flag greys an item and the third ticks it, the same order as in the
            // drawing state.
            return CMenuEx::ItemState{false, id == cmd::kModify, id == cmd::kToggleBatchDeleteMode};
        }));
    QMenu* persons = bar->actions().front()->menu();
    ASSERT_NE(persons, nullptr);
    // Items get their state as the menu opens, so the signal is sent by hand instead of showing
    // the menu. Without it the checks below would see the state before any query.
    emit persons->aboutToShow();
    QAction* modify = nullptr;
    QAction* mode = nullptr;
    for (QAction* a : persons->actions()) {
        if (a->text() == QStringLiteral("修改...")) {
            modify = a;
        } else if (a->text() == QStringLiteral("选择批量删除多人模式")) {
            mode = a;
        }
    }
    ASSERT_NE(modify, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_TRUE(mode->isChecked());
    mode->trigger();
    // Exactly one entry: opening the menu and asking for states must not run a command, and one
    // trigger reports its id once.
    EXPECT_EQ(chosen, (std::vector<int>{cmd::kToggleBatchDeleteMode}));
}

// The longest item of a pull-down keeps a margin to the menu's right border, as the system's own
// allowance for a check mark gives it.
TEST(FlatMenu, TheLongestItemKeepsItsDistanceFromTheRightBorder) {
    EnsureApp();
    SetSystemDropShadowForTests(1);
    InstallFlatMenuHook();
    LoadedMenu m;
    QWidget owner;
    for (int position : {0, 2, 5}) {
        std::unique_ptr<QMenu> popup(m.menu.GetSubMenuAt(position)->CreatePopupMenu(&owner, {}, {}));
        popup->popup(QPoint(10, 10));
        QApplication::processEvents();
        const QImage shot = popup->grab().toImage();
        // The texts' dark pixels inside the frame (its border lines are dark too).
        const int frame = MenuStyle::kFlatBorder;
        int rightmostText = -1;
        for (int y = frame; y < shot.height() - frame; ++y) {
            // Starting at column 24 skips the gutter, so that dark pixels of an icon are not taken
            // for text.
            for (int x = 24; x < shot.width() - frame; ++x) {
                if (qGray(shot.pixel(x, y)) < 110) {
                    rightmostText = std::max(rightmostText, x);
                }
            }
        }
        // The system's shadow is set to 1 here, so no columns are kept for a drawn one and the
        // border is the last column. In a shot 150 wide it is 149, and text may reach column 139
        // at most.
        const int border = shot.width() - 1;
        EXPECT_GE(border - rightmostText, 10) << "pull-down " << position;
        SaveScreen(*popup, "menu/pull-down-" + std::to_string(position));
        popup->hide();
    }
    // The hook catches menus of any origin in the process, so it is removed before other tests
    // create theirs.
    RemoveFlatMenuHook();
    SetSystemDropShadowForTests(-1);
}
