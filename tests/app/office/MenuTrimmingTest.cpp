/*
 * Checks pop-up menus built from a menu resource with some commands left out: first the item list
 * alone, then the way from a choice to the owner. A presenter set by the test takes the place of
 * the real pop-up, notes the items and returns the chosen id, which LoadTrimmedMenu passes to the
 * owner's OnCommand and also returns.
 */
#include "app/office/MenuTrimming.h"

#include "../AppTestSupport.h"
#include "app/commands/CommandIds.h"
#include "app/menu/MenuResources.h"
#include "platform/ui/Dialog.h"

#include <QPoint>
#include <gtest/gtest.h>

namespace {

class RecordingDialog : public ui::Dialog {
public:
    RecordingDialog() : ui::Dialog(0) {}
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    std::vector<int> commands;
};

std::vector<int> Ids(const MenuItems& items) {
    std::vector<int> ids;
    for (const MenuItem& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

} // namespace

TEST(MenuTrimming, LeftOutCommandsTakeTheirSeparatorsAlong) {
    const MenuItems all = TrimmedPopupItems(IDR_TREE_MENU, {});
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().id, cmd::kAddUnit);
    EXPECT_EQ(Ids(all), Ids(FindMenuResource(IDR_TREE_MENU)->front().items));

    // Leaving out the leading commands must not put a separator first, nor may the list end with
    // one or hold two in a row.
    const MenuItems trimmed = TrimmedPopupItems(IDR_TREE_MENU, {cmd::kAddUnit, cmd::kAddSubUnit, cmd::kSortOrder});
    EXPECT_EQ(trimmed.front().id, cmd::kAddPerson);
    EXPECT_FALSE(trimmed.back().IsSeparator());
    EXPECT_FALSE(MenuHasCommand(trimmed, cmd::kAddSubUnit));
    for (std::size_t i = 1; i < trimmed.size(); ++i) {
        EXPECT_FALSE(trimmed[i].IsSeparator() && trimmed[i - 1].IsSeparator()) << i;
    }
    EXPECT_TRUE(TrimmedPopupItems(9999, {}).empty());
}

TEST(MenuTrimming, TheChosenCommandReachesTheOwner) {
    EnsureApp();
    std::vector<std::vector<int>> shown;
    SetPopupMenuPresenter([&](const MenuItems& items, const QPoint&, QWidget*) {
        shown.push_back(Ids(items));
        return cmd::kAddPerson;
    });
    RecordingDialog owner;
    EXPECT_EQ(LoadTrimmedMenu(IDR_TREE_MENU, QPoint(5, 5), &owner, {cmd::kAddUnit}), cmd::kAddPerson);
    EXPECT_EQ(LoadTrimmedMenu(9999, QPoint(5, 5), &owner, {}), 0);
    SetPopupMenuPresenter({});
    // The unknown resource 9999 gives 0 without reaching the presenter or the owner, so one menu
    // and one command are recorded.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].front(), cmd::kAddSubUnit);
    EXPECT_EQ(owner.commands, std::vector<int>{cmd::kAddPerson});
}
