// The roads of the tree whose cost grows with the organisation, driven with the watchdog armed on a database
// whose heavy step takes long (a slow disk, or tens of thousands of rows): deleting a unit, the batch deletion,
// clearing all data, reloading the tree and ordering. None may hold the window thread.
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/login/LoginTemplates.h"
#include "app/controls/CCheckHeaderCtrl.h"
#include "app/org/CDlgBatchDelete.h"
#include "app/org/CDlgLeave.h"
#include "app/org/statistics/CDlgMoreSearch.h"
#include "app/org/CDlgSortOrder.h"
#include "app/org/OrgTreeItem.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/TreeFreeing.h"
#include "app/org/TreeImport.h"
#include "common/text/Identifiers.h"
#include "tests/app/StallCheck.h"
#include "tests/app/org/ColdPages.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QTreeWidget>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using longworktest::SlowDataAccess;

// Longer than the watchdog allows the window thread even behind a wait window, as deleting the scanned pages of
// hundreds of persons.
constexpr auto kSlowStep = apptest::StallCheck::kHeavyStep;

class DataRoads : public OrgDialogs {
protected:
    void TearDown() override {
        if (m_real != nullptr) {
            m_app->m_pDataAccess = m_real;
        }
        OrgDialogs::TearDown();
    }
    // From now on the statements that hold the text take long.
    SlowDataAccess& Slow(const std::string& only) {
        m_real = m_app->m_pDataAccess;
        m_slow = std::make_unique<SlowDataAccess>(*m_real, kSlowStep, only);
        m_app->m_pDataAccess = m_slow.get();
        return *m_slow;
    }
    // One unit of the persons 人1 to 人<count>, in that order; with long names, each of twenty characters and more.
    void StartWithPersons(int count, bool longNames = false) {
        std::vector<std::string> rows = {Unit("u1", "市纪委", "", 1)};
        for (int i = 1; i <= count; ++i) {
            const std::string name =
                longNames ? "人" + std::to_string(i) + "号廉政档案管理测试人员姓名较长者" : "人" + std::to_string(i);
            rows.push_back(Person("s" + std::to_string(i), name, "u1", i));
        }
        Start(rows);
    }
    static void Password(ui::Dialog& d) {
        d.SetDlgItemText(IDC_ADMIN_PASSWORD, "1");
        d.OnCommand(ui::IDOK);
    }

    CDataAccess* m_real = nullptr;
    std::unique_ptr<SlowDataAccess> m_slow;
};

// An image chosen as slowly as placing and making the items of tens of thousands of records takes.
int SlowImage(const OrgNode&, bool) {
    std::this_thread::sleep_for(kSlowStep / 2);
    return 0;
}

TEST_F(DataRoads, DeletingAUnitRunsBehindTheWindowOnAWorker) {
    StartWithTree();
    Slow("delete from ad03");
    Select("u1");
    m_messages.QueueAnswer(ui::IDYES);
    apptest::StallCheck stalls;
    Command(cmd::kDelete);
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Count("select count(*) from ad01"), 2);
    EXPECT_EQ(ChildNames(""), (std::vector<std::string>{"市监委"}));
}

// A unit of 35,000 persons: the statements that delete them are made on the worker too.
TEST_F(DataRoads, DeletingAUnitOfThirtyFiveThousandPersons) {
    constexpr int kPersons = 35000;
    StartWithPersons(kPersons);
    Select("u1");
    m_messages.QueueAnswer(ui::IDYES);
    apptest::StallCheck stalls;
    Command(cmd::kDelete);
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Count("select count(*) from ad01"), 0);
    EXPECT_EQ(Tree()->Tree()->topLevelItemCount(), 0);
}

// The unit of an organisation's database: 40,000 persons with ids of 38 characters and long names, six units down
// among other units and persons. Their records and items leave the tree in one pass and are freed away from it.
TEST_F(DataRoads, DeletingAUnitOfFortyThousandPersonsSixUnitsDown) {
    constexpr int kPersons = 40000;
    constexpr int kDepth = 6;
    std::vector<std::string> rows;
    std::string parent;
    for (int level = 1; level <= kDepth; ++level) {
        const std::string id = "u" + std::to_string(level);
        rows.push_back(Unit(id, "单位" + std::to_string(level), parent, 1));
        rows.push_back(Person("o" + std::to_string(level), "其他人员" + std::to_string(level), parent, 2));
        parent = id;
    }
    for (int i = 1; i <= kPersons; ++i) {
        rows.push_back(
            Person(NewGuidString(), "人" + std::to_string(i) + "号廉政档案管理测试人员·姓名较长者", parent, i));
    }
    Start(rows);
    Select(parent);
    m_messages.QueueAnswer(ui::IDYES);
    apptest::StallCheck stalls;
    Command(cmd::kDelete);
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Count("select count(*) from ad01"), 2 * kDepth - 1);
    EXPECT_EQ(Tree()->FindItemById(parent), nullptr);
    EXPECT_EQ(Tree()->m_arrNodes.size(), static_cast<std::size_t>(2 * kDepth - 1));
}

// The items of a unit's persons, each page of them slow to touch again (memory a busy machine let go of).
std::vector<const void*> PersonItems(const CDlgMenu& tree) {
    std::vector<const void*> items;
    for (const auto& node : tree.m_arrNodes) {
        if (node->IsPerson()) {
            items.push_back(node->item);
        }
    }
    return items;
}

// The ids of the unit's subtree are gathered on the worker: visiting 35,000 items on the window thread stalled it
// when their memory was cold.
TEST_F(DataRoads, DeletingAUnitOfThirtyFiveThousandPersonsWhoseItemsAreColdLeavesTheWindowThreadFree) {
    constexpr int kPersons = 35000;
    StartWithPersons(kPersons, true);
    Select("u1");
    m_messages.QueueAnswer(ui::IDYES);
    {
        const apptest::ColdPages cold(PersonItems(*Tree()), sizeof(OrgTreeItem), 200us);
        ASSERT_GT(cold.Pages(), 1000u);
        apptest::StallCheck stalls;
        Command(cmd::kDelete);
        EXPECT_TRUE(stalls.NoStall());
        Tree()->WaitForFreeing();
    }
    EXPECT_EQ(m_messages.Last().text, "确认是否删除 市纪委 吗？");
    EXPECT_EQ(Count("select count(*) from ad01"), 0);
    EXPECT_EQ(Tree()->Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(Tree()->m_arrSubtreeIds.empty());
}

// The batch mode's ticked persons are found on a worker too, before the question that counts them.
TEST_F(DataRoads, DeletingFiveThousandTickedPersonsOfThirtyFiveThousandColdItemsLeavesTheWindowThreadFree) {
    constexpr int kPersons = 35000;
    constexpr int kEvery = 7;
    StartWithPersons(kPersons, true);
    Command(cmd::kToggleBatchDeleteMode);
    ASSERT_TRUE(Tree()->HasCheckBoxes());
    for (int i = kEvery; i <= kPersons; i += kEvery) {
        Tree()->FindItemById("s" + std::to_string(i))->setCheckState(0, Qt::Checked);
    }
    Select("u1");
    m_messages.QueueAnswer(ui::IDYES);
    {
        const apptest::ColdPages cold(PersonItems(*Tree()), sizeof(OrgTreeItem), 200us);
        apptest::StallCheck stalls;
        Command(cmd::kDelete);
        EXPECT_TRUE(stalls.NoStall());
        Tree()->WaitForFreeing();
    }
    EXPECT_EQ(m_messages.Last().text, "确认是否批量删除 " + std::to_string(kPersons / kEvery) + " 人吗？");
    EXPECT_EQ(Count("select count(*) from ad01"), 1 + kPersons - kPersons / kEvery);
    EXPECT_EQ(Tree()->FindItemById("s7"), nullptr);
    EXPECT_NE(Tree()->FindItemById("s8"), nullptr);
    EXPECT_EQ(Tree()->m_arrNodes.size(), static_cast<std::size_t>(1 + kPersons - kPersons / kEvery));
}

TEST_F(DataRoads, ClearingAllDataRunsBehindTheWindowOnAWorker) {
    StartWithTree();
    Slow("delete from ad03");
    m_messages.QueueAnswer(ui::IDYES);
    apptest::StallCheck stalls;
    Command(cmd::kClearAllData, {Password});
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(m_messages.Last().text, "成功清空所有数据！");
    EXPECT_EQ(Count("select count(*) from ad01"), 0);
    EXPECT_EQ(Tree()->Tree()->topLevelItemCount(), 0);
}

TEST_F(DataRoads, TheBatchDeletionBelowDeputySectionRunsBehindTheWindowOnAWorker) {
    StartWithTree();
    Slow("delete from ad03");
    apptest::StallCheck stalls;
    Command(cmd::kBatchDeleteJunior, {Password, [&](ui::Dialog& d) {
                                          auto& del = static_cast<CDlgBatchDelete&>(d);
                                          ASSERT_EQ(del.m_list.GetItemCount(), 4);
                                          m_messages.QueueAnswer(ui::IDYES);
                                          Press(d, 1034);
                                          EXPECT_EQ(del.m_list.GetItemCount(), 0);
                                          Press(d, ui::IDCANCEL);
                                      }});
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Count("select count(*) from ad01 where lx=1"), 0);
    EXPECT_EQ(ChildNames("d1"), std::vector<std::string>{});
}

// An organisation's database lists tens of thousands of persons below the deputy-section grades, each row
// checked: the list, its check header, the delete button's count and the check commands cost the window thread
// no more than the rows in sight.
TEST_F(DataRoads, TheBatchDeletionListsThousandsOfCheckedPersonsAtOnce) {
    constexpr int kPersons = 60000;
    StartWithPersons(kPersons);
    apptest::StallCheck stalls;
    Command(cmd::kBatchDeleteJunior, {Password, [&](ui::Dialog& d) {
                                          auto& del = static_cast<CDlgBatchDelete&>(d);
                                          EXPECT_EQ(del.m_list.GetItemCount(), kPersons);
                                          EXPECT_EQ(del.m_list.GetCheckHeader()->GetColumnImage(), 2);
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(60000)");
                                          EXPECT_EQ(del.m_list.GetItemText(kPersons - 1, 3), "人60000");
                                          Press(d, 1142);
                                          EXPECT_EQ(del.m_list.GetCheckHeader()->GetColumnImage(), 1);
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(0)");
                                          Press(d, 1140);
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(60000)");
                                          Press(d, ui::IDCANCEL);
                                      }});
    EXPECT_TRUE(stalls.NoStall());
}

// The other lists of persons hold up to the whole organisation too: retirement's serving persons, filtered as a
// name is typed, and the search with no condition.
TEST_F(DataRoads, TheListsOfPersonsAreMadeOnAWorker) {
    constexpr int kPersons = 60000;
    StartWithPersons(kPersons);
    apptest::StallCheck stalls;
    Command(cmd::kRetire, {[&](ui::Dialog& d) {
                auto& leave = static_cast<CDlgLeave&>(d);
                EXPECT_EQ(leave.m_listServing.GetItemCount(), kPersons);
                d.GetDlgItemAs<QLineEdit>(1040)->setText(QStringLiteral("人5999"));
                ASSERT_EQ(leave.m_listServing.GetItemCount(), 11); // 人5999 and 人59990 to 人59999
                EXPECT_EQ(leave.m_listServing.GetItemText(10, 1), "人59999");
                EXPECT_EQ(leave.m_listServing.GetItemText(10, 0), "11");
                d.GetDlgItemAs<QLineEdit>(1040)->setText(QString());
                EXPECT_EQ(leave.m_listServing.GetItemCount(), kPersons);
                Press(d, ui::IDCANCEL);
            }});
    ASSERT_TRUE(MainWindowTest::Dialogs().runMoreSearch);
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMoreSearch&>(dialog);
        d.OnSearch();
        EXPECT_EQ(d.m_listResults.GetItemCount(), kPersons);
        EXPECT_EQ(d.m_listResults.GetItemText(kPersons - 1, 3), "人60000");
        Press(d, ui::IDCANCEL);
    });
    MainWindowTest::Dialogs().runMoreSearch(*Frame());
    EXPECT_TRUE(stalls.NoStall());
}

// Before it stores a row the form asks whether the name is known already: a reading of the whole table of an
// organisation's tens of thousands of persons.
TEST_F(DataRoads, TheFormLooksUpTheNameOnAWorker) {
    StartWithTree();
    Slow("select count(*) from ad01");
    apptest::StallCheck stalls;
    Command(cmd::kAddUnit, {[&](ui::Dialog& d) {
                Type(d, 1004, "市巡察办");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    Select("d1");
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                Type(d, 1004, "张三");
                Press(d, ui::IDOK);
                EXPECT_EQ(d.GetDlgItemText(1004), "张三"); // kept for a change
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_GE(m_slow->requests, 2);
    EXPECT_EQ(Count("select count(*) from ad01 where mc='市巡察办' and lx=0"), 1);
    EXPECT_EQ(Count("select count(*) from ad01 where mc='张三'"), 1);
}

// Retiring a unit's persons and the warning rules (which set the level of every archive) store in a batch that
// waits for the disk.
TEST_F(DataRoads, RetirementsAndWarningRulesStoreOnAWorker) {
    StartWithTree();
    Slow("update ad01 set zt");
    apptest::StallCheck stalls;
    Command(cmd::kRetire, {[&](ui::Dialog& d) {
                auto& leave = static_cast<CDlgLeave&>(d);
                leave.m_listServing.SelectRow(0);
                Press(d, 1236);
                Press(d, ui::IDOK);
            }});
    m_app->m_pDataAccess = m_real;
    Slow("update ad02");
    Command(cmd::kWarningSettings, {[&](ui::Dialog& d) {
                d.GetDlgItemAs<QCheckBox>(1149)->setChecked(!d.GetDlgItemAs<QCheckBox>(1149)->isChecked());
                Press(d, 1031);
            }});
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_EQ(Count("select count(*) from ad01 where zt='退休'"), 1);
    EXPECT_GE(m_slow->requests, 1);
}

// A unit or person stored from the form waits for the disk to take the row (on a busy disk, seconds).
TEST_F(DataRoads, TheFormStoresItsRowOnAWorker) {
    StartWithTree();
    Slow("insert into ad01");
    apptest::StallCheck stalls;
    Command(cmd::kAddUnit, {[&](ui::Dialog& d) {
                Type(d, 1004, "市巡察办");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    m_app->m_pDataAccess = m_real;
    Slow("update ad01");
    Select("p1");
    Command(cmd::kModify, {[&](ui::Dialog& d) {
                Type(d, 1004, "张三丰");
                Press(d, ui::IDOK);
            }});
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_EQ(Count("select count(*) from ad01 where mc='市巡察办' and lx=0"), 1);
    EXPECT_EQ(Value("select mc from ad01 where id='p1'"), "张三丰");
}

// A workbook of thousands of rows: each row stored waits for the disk.
TEST_F(DataRoads, TheBatchImportStoresItsRowsOnAWorkerAndPlacesThemUnderTheirDepartments) {
    StartWithTree();
    Slow("insert into ad01");
    Select("d1");
    const office::Rows sheet = {persons::ImportColumnTitles(), {"", "新人一"}, {"新科室"}, {"", "新人二"}};
    apptest::StallCheck stalls;
    const persons::ImportOutcome outcome = ImportIntoTree(*m_app->m_pDataAccess, Tree(), 1, sheet);
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(outcome.persons, 2);
    EXPECT_EQ(outcome.departments, 1);
    EXPECT_EQ(ChildNames("d1"), (std::vector<std::string>{"张三", "李四", "新人一", "新科室"}));
    const std::string department = Value("select id from ad01 where mc='新科室'");
    EXPECT_EQ(ChildNames(department), std::vector<std::string>{"新人二"});
    EXPECT_EQ(Value("select xh from ad01 where mc='新人一'"), "3");
    ASSERT_NE(Tree()->GetSelectedNode(), nullptr);
    EXPECT_EQ(Tree()->GetSelectedNode()->MC, "新人二");
}

// After a delete or an import every person's warnings are looked up again among the stored ones.
// Stray rows found as the tree is read go with their archives and pages, as a deleted unit's do.
TEST_F(DataRoads, StrayRowsAreDeletedBehindTheWindowOnAWorker) {
    StartWithTree();
    ASSERT_TRUE(m_app->m_pDataAccess->Execute("insert into ad01 (ID,MC,PID,LX,XH) values ('x1','孤儿','gone',1,1)"));
    Slow("delete from ad03");
    m_messages.QueueAnswer(ui::IDYES);
    apptest::StallCheck stalls;
    Tree()->ClearTree();
    Tree()->LoadNodes();
    Tree()->BuildTree();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_GE(m_slow->requests, 1);
    EXPECT_EQ(Count("select count(*) from ad01 where id='x1'"), 0);
    EXPECT_TRUE(Tree()->m_arrLoaded.empty());
}

TEST_F(DataRoads, TheWarningsAreEvaluatedOnAWorker) {
    StartWithTree();
    Slow("where zt>=1");
    apptest::StallCheck stalls;
    Tree()->EvaluateWarnings();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(m_slow->requests, 1);
}

// A unit of 40,000 persons with long names: expanding the whole tree and the ordering dialog's tree cost the window
// thread a pass over the rows, not a layout for each.
TEST_F(DataRoads, TheTreesOfAUnitOfFortyThousandPersonsWithLongNames) {
    constexpr int kPersons = 40000;
    StartWithPersons(kPersons, true);
    Tree()->ExpandAll(nullptr, 0);
    {
        apptest::StallCheck stalls;
        Command(cmd::kExpandAll);
        EXPECT_TRUE(stalls.NoStall()) << "全部展开";
    }
    EXPECT_TRUE(Tree()->FindItemById("u1")->isExpanded());
    apptest::StallCheck stalls;
    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                auto& sort = static_cast<CDlgSortOrder&>(d);
                sort.SelectById("s40000");
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_TRUE(stalls.NoStall()) << "调整排序";
}

TEST_F(DataRoads, TheTreeReadsItsRowsOnAWorker) {
    StartWithTree();
    Slow("from ad01 order by");
    apptest::StallCheck stalls;
    Tree()->ClearTree();
    Tree()->LoadNodes();
    Tree()->BuildTree();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Tree()->m_arrNodes.size(), 8u);
    EXPECT_EQ(ChildNames("d1"), (std::vector<std::string>{"张三", "李四"}));
}

// Reloading the tree of an organisation (after a restore or an import): its tens of thousands of old items are freed
// away from the window thread, as their records are.
TEST_F(DataRoads, ReloadingTheTreeOfFortyThousandPersonsFreesTheOldItemsAside) {
    StartWithPersons(40000, true);
    // A mark that one old item holds tells on which thread the item went.
    const auto freedOn = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> freed = freedOn->get_future();
    {
        const std::shared_ptr<int> mark(new int(0), [freedOn](int* p) {
            delete p;
            freedOn->set_value(std::this_thread::get_id());
        });
        Tree()->FindItemById("s20000")->setData(0, Qt::UserRole + 1, QVariant::fromValue(mark));
    }
    apptest::StallCheck stalls;
    Tree()->ReloadTree();
    EXPECT_TRUE(stalls.NoStall());
    ASSERT_EQ(freed.wait_for(60s), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id()) << "an old item was freed on the window thread";
    EXPECT_EQ(Tree()->m_arrNodes.size(), 40001u);
    EXPECT_NE(Tree()->FindItemById("s20000"), nullptr);
}

// After a restore on a busy machine the old items' memory was slow to touch again: taking the 40,000 items out of
// the control one by one held the window thread 400 ms. The old tree, open and with a person selected, leaves the
// panel without the window thread visiting its items.
TEST_F(DataRoads, ClearingTheTreeOfFortyThousandPersonsLeavesTheOldItemsUntouched) {
    StartWithPersons(40000, true);
    Select("s20000");
    std::vector<const void*> items;
    for (const auto& node : Tree()->m_arrNodes) {
        items.push_back(node->item);
    }
    {
        const apptest::ColdPages cold(items, sizeof(QTreeWidgetItem), 200us);
        ASSERT_GT(cold.Pages(), 1000u);
        {
            apptest::StallCheck stalls;
            Tree()->ClearTree();
            EXPECT_TRUE(stalls.NoStall());
        }
        Tree()->WaitForFreeing();
    }
    EXPECT_EQ(Tree()->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Tree()->GetSelectedNode(), nullptr);
    EXPECT_EQ(Tree()->GetSelectedPath(), "/");
    // The panel shows the tree read again in the control that took the old one's place.
    Tree()->LoadNodes();
    Tree()->BuildTree();
    QApplication::processEvents();
    EXPECT_EQ(Tree()->m_arrNodes.size(), 40001u);
    Select("s100");
    ASSERT_NE(Tree()->GetSelectedNode(), nullptr);
    EXPECT_EQ(Tree()->GetSelectedNode()->ID, "s100");
    EXPECT_TRUE(Tree()->Tree()->isVisible());
    EXPECT_FALSE(Tree()->Tree()->geometry().isEmpty());
}

// The new tree's items are made once the old ones are freed, never beside them.
TEST_F(DataRoads, ReloadingTheTreeMakesTheNewItemsOnceTheOldOnesAreFreed) {
    StartWithPersons(static_cast<int>(TreeFreeing::kFreedAside) * 2);
    // An old item that takes long to free: without a wait for it, the new tree is built while it goes.
    const auto freed = std::make_shared<std::atomic<bool>>(false);
    {
        const std::shared_ptr<int> slow(new int(0), [freed](int* p) {
            std::this_thread::sleep_for(1s);
            delete p;
            freed->store(true);
        });
        Tree()->FindItemById("s1000")->setData(0, Qt::UserRole + 1, QVariant::fromValue(slow));
    }
    apptest::StallCheck stalls;
    Tree()->ReloadTree();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_TRUE(freed->load()) << "the new tree was built while the old one was being freed";
    EXPECT_EQ(Tree()->m_arrNodes.size(), TreeFreeing::kFreedAside * 2 + 1);
    EXPECT_NE(Tree()->FindItemById("s1000"), nullptr);
}

TEST_F(DataRoads, AnOrderingMoveWritesOnlyTheRowsThatMoved) {
    std::vector<std::string> rows = {Unit("u1", "市纪委", "", 1), Unit("u2", "市监委", "", 2)};
    constexpr int kPersons = 40;
    for (int i = 1; i <= kPersons; ++i) {
        rows.push_back(Person("s" + std::to_string(i), "人" + std::to_string(100 + i), "u1", i));
    }
    // Numbers that are not 1 .. n yet: the first move of that parent writes what differs.
    rows.push_back(Person("t1", "甲", "u2", 5));
    rows.push_back(Person("t2", "乙", "u2", 9));
    Start(rows);
    RecordingDb recording(*m_app->m_pDataAccess);
    CDataAccess* real = m_app->m_pDataAccess;
    m_app->m_pDataAccess = &recording;
    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                auto& sort = static_cast<CDlgSortOrder&>(d);
                sort.SelectById("s30");
                Press(d, CDlgSortOrder::kUp);
                sort.SelectById("s30");
                Press(d, CDlgSortOrder::kDown);
                sort.SelectById("s10");
                Press(d, CDlgSortOrder::kPlaceButtons[2]);
                sort.SelectById("t2");
                Press(d, CDlgSortOrder::kUp);
                Press(d, ui::IDCANCEL);
            }});
    m_app->m_pDataAccess = real;
    ASSERT_EQ(recording.batches.size(), 4u);
    EXPECT_EQ(recording.batches[0], (std::vector<std::string>{"update ad01 set xh=29 where id='s30'",
                                                              "update ad01 set xh=30 where id='s29'"}));
    EXPECT_EQ(recording.batches[1].size(), 2u);
    EXPECT_EQ(recording.batches[2].size(), 8u) << "places 3 to 10 shift by one";
    EXPECT_EQ(recording.batches[3],
              (std::vector<std::string>{"update ad01 set xh=1 where id='t2'", "update ad01 set xh=2 where id='t1'"}));
    auto xh = [this](const std::string& id) { return Value("select xh from ad01 where id='" + id + "'"); };
    EXPECT_EQ(xh("s10"), "3");
    EXPECT_EQ(xh("s3"), "4");
    EXPECT_EQ(xh("s9"), "10");
    EXPECT_EQ(xh("s11"), "11");
    EXPECT_EQ(xh("s30"), "30");
    EXPECT_EQ(ChildNames("u2"), (std::vector<std::string>{"乙", "甲"}));
}

TEST_F(DataRoads, TheOrderingDialogReadsItsTreeOnAWorker) {
    StartWithTree();
    Slow("from ad01 order by");
    apptest::StallCheck stalls;
    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                auto& sort = static_cast<CDlgSortOrder&>(d);
                EXPECT_EQ(sort.m_tree->topLevelItemCount(), 2);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_TRUE(stalls.NoStall());
}

// The ordering and unit-choice dialogs fill their trees from every record of the organisation.
TEST_F(DataRoads, TheDialogsTreesMakeTheirItemsOnAWorker) {
    StartWithTree();
    std::vector<std::unique_ptr<OrgNode>> records;
    for (const auto& [id, name, parent] :
         {std::tuple{"u1", "市纪委", ""}, {"p1", "张三", "u1"}, {"p2", "李四", "u1"}, {"x1", "无主", "gone"}}) {
        auto node = std::make_unique<OrgNode>();
        node->ID = id;
        node->MC = name;
        node->PID = parent;
        records.push_back(std::move(node));
    }
    QTreeWidget tree;
    apptest::StallCheck stalls;
    const std::vector<std::unique_ptr<OrgNode>> left = orgwidgets::FillTree(&tree, records, false, {}, {}, &SlowImage);
    EXPECT_TRUE(stalls.NoStall());
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(orgwidgets::NodeOf(tree.topLevelItem(0)->child(1))->MC, "李四");
    EXPECT_EQ(records.size(), 3u);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->ID, "x1");
}

} // namespace
