// The tree panel towards the user: selection, the context menu, finding, collecting and moving nodes.
#include "tests/app/org/TreePanelSupport.h"

#include "app/commands/CommandIds.h"
#include "app/office/MenuTrimming.h"
#include "app/org/TreeImport.h"
#include "platform/ui/core/MessageBox.h"

namespace {

// The tree under each test: 单位 holds 科室 (张三, 李四) and 二科 (王五, 赵六 and, as third, the unit 三科), with
// 另一单位 beside it at the top. SetUp stores it, unfolds it and puts a recorder in the place of the
// popup menu, so that a test can click an item and read which menu came up.
class TreeSelection : public TreePanelTest {
protected:
    void SetUp() override {
        TreePanelTest::SetUp();
        m_db.AddUnit("u1", "单位", "", 1);
        m_db.AddUnit("d1", "科室", "u1", 1);
        m_db.AddPerson("p1", "张三", "d1", 1);
        m_db.AddPerson("p2", "李四", "d1", 2);
        m_db.AddUnit("d2", "二科", "u1", 2);
        m_db.AddPerson("p3", "王五", "d2", 1);
        m_db.AddPerson("p4", "赵六", "d2", 2);
        m_db.AddUnit("d3", "三科", "d2", 3);
        m_db.AddUnit("u2", "另一单位", "", 2);
        Panel().ExpandAll(nullptr, 1);
        SetPopupMenuPresenter([this](const MenuItems& items, const QPoint&, QWidget*) {
            // Keeps the entries and answers at once with m_choice, as if the user had picked that
            // command.
            m_menus.push_back(items);
            return m_choice;
        });
    }
    void TearDown() override {
        // The presenter holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        SetPopupMenuPresenter({});
        TreePanelTest::TearDown();
    }

    std::vector<std::string> LastMenuTexts() const {
        std::vector<std::string> texts;
        for (const MenuItem& item : m_menus.back()) {
            texts.push_back(item.IsSeparator() ? "-" : item.text);
        }
        return texts;
    }

    std::vector<MenuItems> m_menus;
    // The command the presenter answers with; 0 stands for a menu left without a choice.
    int m_choice = 0;
};

} // namespace

TEST_F(TreeSelection, SelectingAPersonShowsItsArchivesAndAUnitTheHomePanel) {
    Click(Item("p1"));
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p1");
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/科室/张三");
    EXPECT_EQ(Panel().GetSelectedPath(), "单位/科室/张三");
    EXPECT_EQ(m_host.archiveShows, 1);
    // The archive panel is open already, so the next person is a reload and not a second show.
    Click(Item("p2"));
    EXPECT_EQ(m_host.archiveShows, 1);
    EXPECT_EQ(m_host.archiveReloads, 1);
    Click(Item("p2")); // a second click on the selected person shows it again
    EXPECT_EQ(m_host.archiveReloads, 2);
    Click(Item("d2"));
    EXPECT_FALSE(m_host.archiveShown);
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/二科");
    // A click beside the items leaves nothing selected.
    QTest::mouseClick(Panel().Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, Panel().Tree()->viewport()->height() - 5));
    EXPECT_EQ(Panel().GetSelectedNode(), nullptr);
    EXPECT_EQ(m_host.panes[0], "当前选中:/");
}

TEST_F(TreeSelection, SelectNodeByIdRevealsTheNodeAndUnknownIdsDoNothing) {
    Panel().ExpandAll(nullptr, 0);
    Panel().SelectNodeById("p3");
    EXPECT_TRUE(Item("d2")->isExpanded());
    EXPECT_TRUE(Item("u1")->isExpanded());
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/二科/王五");
    EXPECT_EQ(m_host.archiveShows, 1);
    Panel().SelectNodeById("nobody");
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p3");
    Panel().ClearSelection();
    EXPECT_EQ(Panel().GetSelectedNode(), nullptr);
    EXPECT_FALSE(m_host.archiveShown);
    EXPECT_EQ(m_host.panes[0], "当前选中:/");
}

TEST_F(TreeSelection, ContextMenuFitsTheNodeUnderTheCursor) {
    // A right click selects the node before its menu is made. A person can be moved out (调出) but
    // takes nothing in, so the menu has no 调入 and none of the 新增 entries.
    Click(Item("p1"), Qt::RightButton);
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p1");
    EXPECT_EQ(LastMenuTexts(), (std::vector<std::string>{"修改...", "-", "删除...", "-", "新建廉政电子档案...", "-",
                                                         "调出", "-", "排序"}));
    Click(Item("d1"), Qt::RightButton);
    EXPECT_EQ(LastMenuTexts(),
              (std::vector<std::string>{"新增单位", "-", "新增下属单位", "-", "新增人员", "批量新增人员", "-",
                                        "修改...", "-", "删除...", "-", "调出", "调入", "-", "排序"}));
    // The point lies 5 pixels above the viewport's lower edge, below the last item. The selection
    // is cleared, and the menu leaves out what needs a node: 修改, 删除 and 调出.
    QTest::mouseClick(Panel().Tree()->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(10, Panel().Tree()->viewport()->height() - 5));
    EXPECT_EQ(Panel().GetSelectedNode(), nullptr);
    EXPECT_EQ(LastMenuTexts(), (std::vector<std::string>{"新增单位", "-", "批量新增人员", "-", "调入", "-", "排序"}));
    // The chosen command goes to the main window.
    m_choice = cmd::kSortOrder;
    // One command arrives in all, so the three menus before, answered with 0, ran nothing.
    Click(Item("u2"), Qt::RightButton);
    EXPECT_EQ(m_host.commands, (std::vector<int>{cmd::kSortOrder}));
}

TEST_F(TreeSelection, ContextMenuGraysWhatCannotRunNow) {
    // Nothing cut: "调入" cannot run, the main window says so.
    m_host.enabled[cmd::kTransferIn] = false;
    // The presenter returns 调入 even though the entry is grayed, so the panel itself has to drop
    // the command.
    m_choice = cmd::kTransferIn;
    Click(Item("d1"), Qt::RightButton);
    std::vector<std::string> grayed;
    for (const MenuItem& item : m_menus.back()) {
        if (item.grayed) {
            grayed.push_back(item.text);
        }
    }
    EXPECT_EQ(grayed, std::vector<std::string>{"调入"});
    EXPECT_TRUE(m_host.commands.empty()) << "a grayed command is not run";
    m_host.enabled[cmd::kTransferIn] = true;
    Click(Item("d1"), Qt::RightButton);
    // The unit's menu has 15 entries and ends in 调入, a separator and 排序, so 15 - 3 = 12 is the
    // index of 调入.
    EXPECT_FALSE(m_menus.back().at(LastMenuTexts().size() - 3).grayed);
    EXPECT_EQ(m_host.commands, std::vector<int>{cmd::kTransferIn});
}

TEST_F(TreeSelection, RightClickMovesTheArchivePanelToTheNodeTheMenuActsOn) {
    Click(Item("p1"));
    ASSERT_EQ(m_host.archiveShows, 1);
    Click(Item("p2"), Qt::RightButton);
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p2");
    EXPECT_EQ(m_host.archiveReloads, 1) << "the panel shows the person the status bar and the menu name";
    // A left click on the selected person loads it again, but a right click on it only asks for
    // the menu.
    Click(Item("p2"), Qt::RightButton);
    EXPECT_EQ(m_host.archiveReloads, 1) << "the same person again is not loaded again";
    Click(Item("d1"), Qt::RightButton);
    EXPECT_FALSE(m_host.archiveShown) << "a unit shows the home panel";
}

TEST_F(TreeSelection, SelectingByIdLoadsAPersonsArchivesOnceAndAUnitPutsThemAway) {
    Panel().SelectNodeById("p3");
    // The first person counts as a show and the next as a reload; the sum counts loads of either
    // kind.
    EXPECT_EQ(m_host.archiveShows + m_host.archiveReloads, 1);
    Panel().SelectNodeById("p4");
    EXPECT_EQ(m_host.archiveShows + m_host.archiveReloads, 2);
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p4");
    EXPECT_EQ(Panel().Tree()->currentItem(), Item("p4"));
    // A unit by id: the person's list leaves with the person, as a click on the unit would do.
    Panel().SelectNodeById("d1");
    EXPECT_FALSE(m_host.archiveShown) << "the status bar names a unit, the panel may not show 赵六's list";
    EXPECT_EQ(m_host.archiveCloses, 1);
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/科室");
    Panel().SelectNodeById("u2");
    EXPECT_EQ(m_host.archiveCloses, 1) << "nothing shown, nothing to close";
}

TEST_F(TreeSelection, ContextMenuNeedsTheEditRightAndRespectsRightTwo) {
    m_app.m_strLoginUser = "clerk";
    m_app.m_iRights = 0;
    Click(Item("p1"));
    Click(Item("p2"), Qt::RightButton);
    EXPECT_TRUE(m_menus.empty());
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p1");
    // With rights 1 and 2 the menu opens, but it begins with 新增下属单位 where the unrestricted one
    // begins with 新增单位.
    m_app.m_iRights = 1 | 2;
    Click(Item("d1"), Qt::RightButton);
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(LastMenuTexts().front(), "新增下属单位");
}

// The report import asks the tree for a person by the identity-card number: it is compared in the form the
// program keeps numbers in, so one typed full-width, with spaces or a lower-case x, or one stored so before, is found.
TEST_F(TreeSelection, AnIdCardIsFoundHoweverItIsTyped) {
    // The numbers are set on the loaded records and not in the database, as the search runs over
    // the tree's nodes.
    CDlgMenu::NodeOf(Item("p1"))->SFZ = "11010119630412123X";
    CDlgMenu::NodeOf(Item("p3"))->SFZ = "110101 19630412567８\u3000"; // stored as typed, before
    // Both the typed and the stored number have to be brought to one form before they are
    // compared: p3, stored with a space inside and a full-width 8, is found by its plain digits.
    // An unknown number gives an empty id.
    const std::pair<const char*, const char*> cases[] = {
        {"11010119630412123X", "p1"},          {"１１０１０１１９６３０４１２１２３ｘ", "p1"},
        {" 110101 19630412 123x\u3000", "p1"}, {"110101196304125678", "p3"},
        {"11010119630412567８", "p3"},         {"110101196304129999", ""},
    };
    for (const auto& [typed, id] : cases) {
        EXPECT_EQ(Panel().FindIdByIdCard(typed), id) << typed;
    }
}

TEST_F(TreeSelection, CollectsSubtreesPersonsAndTickedNodes) {
    std::vector<std::string> ids;
    Panel().CollectIdsUnder("d2", ids);
    // CollectIdsUnder counts the starting unit itself, while CollectSubtreeIds below leaves it
    // out; both go in tree order.
    EXPECT_EQ(ids, (std::vector<std::string>{"d2", "p3", "p4", "d3"}));
    Panel().m_arrSubtreeIds.clear();
    Panel().CollectSubtreeIds(Item("d2"));
    EXPECT_EQ(Panel().m_arrSubtreeIds, (std::vector<std::string>{"p3", "p4", "d3"}));
    std::vector<std::string> personIds;
    std::vector<OrgNode*> persons;
    Panel().CollectPersons(nullptr, personIds, persons);
    EXPECT_EQ(personIds, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    // An empty number is not a miss: the answer is the first node, u1, and not the empty id that
    // an unknown number gives.
    EXPECT_EQ(Panel().FindIdByIdCard(""), "u1");

    Panel().SetCheckBoxes(true);
    EXPECT_TRUE(Panel().HasCheckBoxes());
    EXPECT_FALSE(Item("d1")->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(Item("p2")->flags().testFlag(Qt::ItemIsUserCheckable));
    Item("p2")->setCheckState(0, Qt::Checked);
    Item("p4")->setCheckState(0, Qt::Checked);
    // The list still holds the subtree of 二科 collected above.
    ids.clear();
    Panel().CollectCheckedIds(nullptr, ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"p2", "p4"}));
}

// SelectNextPerson answers 1 when it moved on and 0 when it could not. It stays inside the unit:
// after 李四, the last of 科室, it does not go on to 王五 in 二科.
TEST_F(TreeSelection, NextPersonStepsOnlyToAPersonSibling) {
    Click(Item("p3"));
    EXPECT_EQ(Panel().SelectNextPerson(), 1);
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p4");
    EXPECT_EQ(Panel().SelectNextPerson(), 0); // the next sibling is a unit
    Click(Item("p2"));
    EXPECT_EQ(Panel().SelectNextPerson(), 0); // the last child
}

TEST_F(TreeSelection, TransferInMovesAPersonBelowTheSelectedUnitAndStoresIt) {
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDYES);
    Click(Item("d2")); // three items below it
    const int level = Panel().m_arrNodes.front()->warningLevel;
    // An empty text means that there was no error; a question answered with no returns the same.
    EXPECT_EQ(Panel().TransferIn("p1"), "");
    EXPECT_EQ(seam.Last().text, "确认要调入“张三”的廉政档案吗？");
    EXPECT_EQ(seam.Last().title, "请确认");
    EXPECT_EQ(Children(Item("d2")), (std::vector<std::string>{"王五", "赵六", "三科", "张三"}));
    EXPECT_EQ(Children(Item("d1")), (std::vector<std::string>{"李四"}));
    EXPECT_EQ(m_db.Db().QueryValue("select PID from AD01 where ID='p1'"), "d2");
    // The moved node goes to the end of its new unit: three children were there, so its XH becomes
    // 4.
    EXPECT_EQ(m_db.Db().QueryValue("select XH from AD01 where ID='p1'"), "4");
    EXPECT_EQ(Panel().GetSelectedNode()->ID, "p1");
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/二科/张三");
    EXPECT_EQ(Panel().m_arrNodes.front()->warningLevel, level);
}

TEST_F(TreeSelection, TransferInOfAUnitTakesItsSubtreeAndTheTopLevelNeedsNoSelection) {
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDYES);
    // With nothing selected the target is the top level. 单位 and 另一单位 are there already, so 二科
    // becomes the third, with an empty PID.
    Panel().ClearSelection();
    EXPECT_EQ(Panel().TransferIn("d2"), "");
    EXPECT_EQ(Panel().Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(Children(Item("d2")), (std::vector<std::string>{"王五", "赵六", "三科"}));
    EXPECT_EQ(m_db.Db().QueryValue("select PID from AD01 where ID='d2'"), "");
    EXPECT_EQ(m_db.Db().QueryValue("select XH from AD01 where ID='d2'"), "3");
    // 王五 still names d2 as parent: a unit moves by changing its own row, and what hangs below
    // simply follows.
    EXPECT_EQ(m_db.Db().QueryValue("select PID from AD01 where ID='p3'"), "d2");
}

TEST_F(TreeSelection, TransferInRefusesTheNodeItselfItsSubtreeAndUnknownIds) {
    ui::MessageBoxSeam seam;
    // 三科 lies below 二科. Moving 二科 into it would cut the whole branch off from the tree, so the
    // move is refused before any question.
    Click(Item("d3"));
    EXPECT_EQ(Panel().TransferIn("d2"), CDlgMenu::kTransferIntoItself);
    Click(Item("d2"));
    EXPECT_EQ(Panel().TransferIn("d2"), CDlgMenu::kTransferIntoItself);
    EXPECT_EQ(Panel().TransferIn("gone"), "转出的单位/人员不存在！");
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_EQ(m_db.Db().QueryValue("select PID from AD01 where ID='d2'"), "u1");
    // Declining changes nothing.
    seam.QueueAnswer(ui::IDNO);
    Click(Item("u2"));
    EXPECT_EQ(Panel().TransferIn("p1"), "");
    EXPECT_EQ(Children(Item("d1")), (std::vector<std::string>{"张三", "李四"}));
}

TEST_F(TreeSelection, ARefusedMoveShowsTheStoredTreeAgain) {
    // Reading goes through, so the tree can be shown again from the real rows; a single statement
    // fails with a text that TransferIn hands back to its caller.
    class Refusing : public CDataAccess {
    public:
        explicit Refusing(CDataAccess& inner) : m_inner(inner) {}

    protected:
        [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
            return m_inner.OpenRecordset(sql, rs);
        }
        [[nodiscard]] bool DoExecute(std::string) override {
            m_strError = "错误原因:拒绝";
            return false;
        }

    private:
        CDataAccess& m_inner;
    } refusing(m_db.Db());
    m_app.m_pDataAccess = &refusing;
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDYES);
    Click(Item("u2"));
    EXPECT_EQ(Panel().TransferIn("p1"), "错误原因:拒绝");
    EXPECT_EQ(Children(Item("d1")), (std::vector<std::string>{"张三", "李四"}));
    EXPECT_EQ(Item("u2")->childCount(), 0);
    // The refusing object is destroyed at the end of this test, and the fixture must not be left
    // with a pointer to it.
    m_app.m_pDataAccess = &m_db.Db();
}

// The import sheet's rows come into the tree with the selection handling off: no row loads the archive
// panel, the last node added is selected and shown once.
TEST_F(TreeSelection, AnImportLoadsTheArchivePanelOnceForItsLastNode) {
    Click(Item("p1"));
    ASSERT_TRUE(m_host.archiveShown);
    // Taken before the click on 科室, which loads no person, so the difference at the end is the
    // import's own.
    const int loadsBefore = m_host.archiveShows + m_host.archiveReloads;
    Click(Item("d1"));
    m_host.archiveShown = true; // a person's list stays open while the unit is chosen as the base
    std::vector<std::string> rows = {"新人一", "新人二", "新人三"};
    office::Rows sheet = {persons::ImportColumnTitles()};
    for (const std::string& name : rows) {
        // With an empty first column a person goes to the department named above, or to the chosen
        // unit when there is none: 新人一 to 新人三 land in 科室, 新人四 in 新科室.
        sheet.push_back({"", name});
    }
    sheet.push_back({"新科室"});
    sheet.push_back({"", "新人四"});
    const persons::ImportOutcome outcome = ImportIntoTree(m_db.Db(), &Panel(), 1, sheet);
    EXPECT_EQ(outcome.persons, 4);
    EXPECT_EQ(outcome.departments, 1);
    EXPECT_EQ(m_host.archiveShows + m_host.archiveReloads, loadsBefore + 1) << "one load, for the last node";
    ASSERT_NE(Panel().GetSelectedNode(), nullptr);
    EXPECT_EQ(Panel().GetSelectedNode()->MC, "新人四");
    EXPECT_EQ(Panel().Tree()->currentItem(), Panel().GetSelectedNode()->item);
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/科室/新科室/新人四");
    EXPECT_EQ(Panel().m_bHandleSelChange, 1);
    EXPECT_EQ(Children(Item("d1")), (std::vector<std::string>{"张三", "李四", "新人一", "新人二", "新人三", "新科室"}));
}

// A hold around program work that holds again inside (selecting by id, clearing the selection) keeps the
// user's clicks unhandled until the outer hold ends, and then hands the handling back.
TEST_F(TreeSelection, NestedHoldsKeepSelectionHandlingOffUntilTheOuterOneEnds) {
    {
        const SelectionHandlingOff outer(Panel());
        // Each of these two calls takes and releases a hold of its own. If that release switched
        // the handling on, the click below would show the archives of 张三.
        Panel().SelectNodeById("d1");
        Panel().ClearSelection();
        const int shows = m_host.archiveShows;
        Click(Item("p1"));
        EXPECT_EQ(m_host.archiveShows, shows);
        EXPECT_EQ(m_host.panes[0], "当前选中:/");
        EXPECT_EQ(Panel().m_bHandleSelChange, 0);
        // A hold on no panel is allowed and changes nothing.
        const SelectionHandlingOff nothing(static_cast<CDlgMenu*>(nullptr));
    }
    EXPECT_EQ(Panel().m_bHandleSelChange, 1);
    Click(Item("p2"));
    EXPECT_EQ(m_host.panes[0], "当前选中:/单位/科室/李四");
}

// A batch makes only its last node current (the tree is not laid out again row by row); the units it adds
// still open as they would have had each of their persons been made current.
TEST_F(TreeSelection, AnImportMakesOnlyItsLastNodeCurrentAndOpensItsUnits) {
    Click(Item("d1"));
    const office::Rows sheet = {
        persons::ImportColumnTitles(), {"甲科"}, {"", "甲一"}, {"", "甲二"}, {"乙科"}, {"", "乙一"}};
    int changes = 0;
    // The connection ends with this object, which is destroyed before the counter, so the lambda
    // cannot write to a dead variable. The click on 科室 came earlier and is not counted.
    QObject watch;
    QObject::connect(Panel().Tree(), &QTreeWidget::currentItemChanged, &watch, [&changes] { ++changes; });
    ImportIntoTree(m_db.Db(), &Panel(), 1, sheet);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(Panel().GetSelectedNode(), nullptr);
    EXPECT_EQ(Panel().GetSelectedNode()->MC, "乙一");
    QTreeWidgetItem* base = Item("d1");
    ASSERT_EQ(base->childCount(), 4);
    // Children 0 and 1 are 张三 and 李四 from the fixture; 2 and 3 are the new units 甲科 and 乙科.
    for (int i = 2; i < 4; ++i) {
        EXPECT_TRUE(base->child(i)->isExpanded()) << base->child(i)->text(0).toStdString();
    }
}
