/*
 * Tests the check-box tree of units and persons together with the free functions that count, index
 * and name tree items. The fixture builds a small organisation whose items point at OrgNode
 * records, and its host answers the tree's click notification by setting the subtree first and the
 * ancestors second. Checks therefore spread only through that handler when a box is clicked, while
 * checks made by calls on the tree bypass it. Most results are compared as one string of names in
 * tree order.
 */
#include "app/controls/CCheckTreeCtrl.h"
#include "app/controls/TreeHelpers.h"
#include "ControlsTestSupport.h"
#include "org/tree/OrgNode.h"
#include "tests/app/StallCheck.h"

#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

constexpr int kUnit = 0;
constexpr int kPerson = 1;

// 市纪委 { 办公室 { 张三 主任科员, 李四 科员 }, 王五 正科级 }, 财政局 { 赵六 副主任科员 }
class TreeControls : public WidgetFixture {
protected:
    TreeControls() {
        host.resize(260, 220);
        tree.setParent(&host);
        tree.setGeometry(0, 0, 260, 220);
        jw = Add("市纪委", nullptr, kUnit, "");
        office = Add("办公室", jw, kUnit, "");
        zhang = Add("张三", office, kPerson, "主任科员");
        li = Add("李四", office, kPerson, "科员");
        wang = Add("王五", jw, kPerson, "正科级");
        finance = Add("财政局", nullptr, kUnit, "");
        zhao = Add("赵六", finance, kPerson, "副主任科员");
        tree.expandAll();
        // The export dialog's click handler.
        ui::OnMessage(&host, ui::WM_NOTIFY, [this](ui::WPARAM, ui::LPARAM l) {
            // The message parameter carries the address of the notification, which names the item
            // clicked and its new state.
            const auto* notify = reinterpret_cast<const CheckTreeNotify*>(l);
            // Downwards first, then upwards. Neither call sends a notification of its own, so one
            // click runs this handler once and clicks stays an exact count.
            tree.SetSubtreeCheck(notify->item, notify->checked);
            tree.UpdateParentChecks(notify->item, notify->checked);
            ++clicks;
            return ui::LRESULT(0);
        });
    }

    QTreeWidgetItem* Add(const char* name, QTreeWidgetItem* parent, int kind, const char* rank) {
        // The tree item keeps the address of this record, and InsertItem writes the item back into
        // the record. A deque keeps earlier elements in place when it grows at the end; a vector
        // could move them and leave the items with dangling pointers.
        OrgNode& node = nodes.emplace_back();
        node.MC = name;
        node.LX = kind;
        node.ZJ = rank;
        QTreeWidgetItem* item = tree.InsertItem(name, parent, &node);
        EXPECT_EQ(node.item, item);
        return item;
    }

    // A click on the item's check box, as the user makes it.
    void ClickBox(QTreeWidgetItem* item) {
        host.show();
        QStyleOptionViewItem option;
        option.initFrom(&tree);
        // Set after initFrom, which fills in the rectangle of the whole tree. The item's rectangle
        // is in viewport coordinates, hence the click on the viewport below.
        option.rect = tree.visualItemRect(item);
        // Without this feature the style reserves no room for a check box, and there would be no
        // box to aim at.
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    }

    // Joins the names in the order GetCheckedItems returns them, with a space between; no checks
    // give an empty string.
    std::string Checked() const {
        std::vector<QTreeWidgetItem*> items;
        tree.GetCheckedItems(items);
        std::string names;
        for (QTreeWidgetItem* item : items) {
            names += (names.empty() ? "" : " ") + item->text(0).toStdString();
        }
        return names;
    }

    MessageHost host;
    CCheckTreeCtrl tree;
    std::deque<OrgNode> nodes;
    int clicks = 0;
    QTreeWidgetItem* jw;
    QTreeWidgetItem* office;
    QTreeWidgetItem* zhang;
    QTreeWidgetItem* li;
    QTreeWidgetItem* wang;
    QTreeWidgetItem* finance;
    QTreeWidgetItem* zhao;
};

TEST_F(TreeControls, WalksAndNamesItems) {
    EXPECT_EQ(CountTreeChildren(&tree, nullptr), 2) << "the top-level items";
    EXPECT_EQ(CountTreeChildren(&tree, jw), 2);
    EXPECT_EQ(CountTreeChildren(&tree, zhang), 0);
    // Positions count from 1, here and in GetTreeChildAt, so 0 and count + 1 both give a null item
    // below.
    EXPECT_EQ(GetTreeSiblingIndex(&tree, jw), 1);
    EXPECT_EQ(GetTreeSiblingIndex(&tree, finance), 2);
    EXPECT_EQ(GetTreeSiblingIndex(&tree, wang), 2);
    EXPECT_EQ(GetTreeSiblingIndex(&tree, nullptr), 2) << "an item that is not met gives the count";
    EXPECT_EQ(GetTreeChildAt(&tree, office, 1), zhang);
    EXPECT_EQ(GetTreeChildAt(&tree, office, 2), li);
    EXPECT_EQ(GetTreeChildAt(&tree, office, 0), nullptr);
    EXPECT_EQ(GetTreeChildAt(&tree, office, 3), nullptr);
    EXPECT_EQ(GetTreeChildAt(&tree, nullptr, 2), finance);
    EXPECT_EQ(GetTreeItemPath(&tree, li, "/"), "市纪委/办公室/李四");
    EXPECT_EQ(GetTreeItemPath(&tree, finance, "/"), "财政局");
    EXPECT_EQ(GetTreeItemPath(&tree, nullptr, "/"), "");
}

TEST_F(TreeControls, ClipSiblingsStyleMarksTheOthersOnly) {
    QLineEdit a(&host);
    QLineEdit b(&host);
    // The siblings are the other children of the same parent: b and the tree, which both sit in
    // host.
    SetSiblingsClipStyle(&a, true);
    EXPECT_FALSE(HasClipSiblingsStyle(&a)) << "the window's own style is left alone";
    EXPECT_TRUE(HasClipSiblingsStyle(&b));
    EXPECT_TRUE(HasClipSiblingsStyle(&tree));
    SetSiblingsClipStyle(&a, false);
    EXPECT_FALSE(HasClipSiblingsStyle(&b));
}

TEST_F(TreeControls, CheckingAUnitChecksItsSubtreeAndAncestors) {
    ClickBox(office);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Checked(), "市纪委 办公室 张三 李四") << "parents before children, siblings in order";
    // Ancestors are checked by themselves, without their other children: 市纪委 gets its check, 王五
    // does not.
    EXPECT_FALSE(tree.GetCheck(wang));
    EXPECT_FALSE(tree.GetCheck(finance));
    SaveScreen(host, "check_tree");
}

TEST_F(TreeControls, ClearingTheLastCheckedPersonClearsUpwards) {
    ClickBox(zhang);
    EXPECT_EQ(Checked(), "市纪委 办公室 张三");
    ClickBox(wang);
    EXPECT_EQ(Checked(), "市纪委 办公室 张三 王五");
    // 李四 is unchecked, so 办公室 has no checked child left and clears, while 市纪委 still has 王五.
    ClickBox(zhang);
    EXPECT_EQ(Checked(), "市纪委 王五") << "the unit clears; its parent keeps 王五";
    ClickBox(wang);
    EXPECT_EQ(Checked(), "") << "nothing else below the top unit";
}

TEST_F(TreeControls, RankGroupChecksDeputySectionAndAboveOnly) {
    tree.SetCheck(li, true); // by hand, with a rank outside the group
    tree.CheckByRankGroup("副科以上");
    // 张三, 王五 and 赵六 come from the group and 李四 from the check by hand; the three units are checked
    // along with the persons below them.
    EXPECT_EQ(Checked(), "市纪委 办公室 张三 李四 王五 财政局 赵六");
    EXPECT_TRUE(tree.GetCheck(li)) << "checks are only added";
    EXPECT_EQ(clicks, 0) << "the program's own checks send nothing";

    tree.SetAllChecks(false);
    EXPECT_EQ(Checked(), "");
    tree.CheckByRankGroup("副科以上");
    EXPECT_FALSE(tree.GetCheck(li)) << "科员 is not in the group";
    EXPECT_TRUE(tree.GetCheck(zhang)) << "主任科员 is";
    tree.SetAllChecks(false);
    tree.CheckByRankGroup("处级以上");
    EXPECT_EQ(Checked(), "") << "the only group the tree knows";
}

TEST_F(TreeControls, CheckedItemsAppendToTheCallersArray) {
    std::vector<QTreeWidgetItem*> items{zhao};
    tree.GetCheckedItems(items);
    EXPECT_EQ(items, std::vector<QTreeWidgetItem*>{zhao}) << "no checks leave the array unchanged";
    tree.SetAllChecks(true);
    tree.GetCheckedItems(items);
    // The 赵六 already in the array plus all seven items of the tree: the call neither clears the
    // array nor drops duplicates.
    EXPECT_EQ(items.size(), 8u);
    EXPECT_EQ(tree.GetItemData(wang)->ZJ, "正科级");
}

TEST_F(TreeControls, TheCheckedPersonsOfAUnitOfTensOfThousandsAreFoundInOnePass) {
    // The report export's walk over the tree: one unit of the organisation holds 50,000 persons.
    constexpr int kPersons = 50000;
    QList<QTreeWidgetItem*> persons;
    for (int i = 0; i < kPersons; ++i) {
        OrgNode& node = nodes.emplace_back();
        node.MC = "人员" + std::to_string(i);
        node.LX = kPerson;
        // Built outside the tree, checked there and then added in one call, which spares the tree
        // 50,000 separate insertions.
        QTreeWidgetItem* item = CCheckTreeCtrl::NewItem(node.MC, &node);
        item->setCheckState(0, Qt::Checked);
        persons.push_back(item);
    }
    finance->addChildren(persons);

    // Created after the tree is filled, so that the walk is what gets watched.
    apptest::StallCheck stalls;
    std::vector<QTreeWidgetItem*> items;
    tree.GetCheckedItems(items);
    EXPECT_TRUE(stalls.NoStall());
    // Checking the items directly leaves 财政局 itself unchecked, and so is 赵六, its first child. The
    // exact count shows that the walk goes into an unchecked unit and skips unchecked persons. It
    // must hold before front() and back() may be read.
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kPersons));
    EXPECT_EQ(items.front(), persons.front());
    EXPECT_EQ(items.back(), persons.back());
}

} // namespace
