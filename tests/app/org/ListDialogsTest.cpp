// Ordering, leaving and retirement, and the batch deletion below deputy-section rank.
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/login/LoginTemplates.h"
#include "app/org/CDlgBatchDelete.h"
#include "app/org/CDlgLeave.h"
#include "app/org/CDlgSortOrder.h"
#include "org/persons/SortPlacement.h"

#include <QLineEdit>

// Each test here seeds the database through `Start`, then runs a menu command with a script for
// every dialog that command opens, so the presses and checks inside a script happen while its
// dialog is still up. What a dialog shows is checked within the script; what was stored, and what
// the panel shows, is checked mostly after `Command` has returned. Answers to message boxes are
// queued before the step that asks, and texts shown are read back from `m_messages`. Refusals by
// the database are staged with a trigger that aborts updates of AD01.
TEST_F(OrgDialogs, OrderingWritesTheSiblingsAtEveryMove) {
    std::vector<std::string> rows = {Unit("u1", "市纪委", "", 1), Unit("u2", "市监委", "", 2),
                                     Unit("u3", "市审计局", "", 3),
                                     "insert into AD01 (ID,MC,PID,LX,XH) values ('g','无主','nobody',1,7)"};
    for (int i = 1; i <= 6; ++i) {
        rows.push_back(Person("s" + std::to_string(i), "人" + std::to_string(i), "u1", i));
    }
    // Queued ahead of `Start`, because the question about the stray row comes up as the tree is
    // first read.
    m_messages.QueueAnswer(ui::IDNO); // the garbage row stays
    Start(rows);
    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                auto& sort = static_cast<CDlgSortOrder&>(d);
                // Three units only: the stray row, whose parent id matches no record, gets no item
                // at the top level.
                EXPECT_EQ(sort.m_tree->topLevelItemCount(), 3);
                sort.UpdateButtons();
                EXPECT_FALSE(d.GetDlgItem(CDlgSortOrder::kUp)->isEnabled());
                sort.SelectById("s4");
                sort.UpdateButtons();
                // Button index k stands for place k + 1, and a place is offered only up to the
                // number of siblings: s4 has six in its unit, so index 5 (place 6) is enabled and
                // index 6 (place 7) is not.
                EXPECT_TRUE(d.GetDlgItem(CDlgSortOrder::kPlaceButtons[5])->isEnabled());
                EXPECT_FALSE(d.GetDlgItem(CDlgSortOrder::kPlaceButtons[6])->isEnabled());
                SaveScreen(d, "sort_dialog");
                Press(d, CDlgSortOrder::kPlaceButtons[1]); // the fourth of six to place 2
                // The moved item stays the current one, so further presses act on the same person.
                EXPECT_EQ(sort.m_hCurrent->text(0).toStdString(), "人4");
                // The first move made the order 1, 4, 2, 3, 5, 6. Taking s2 from third to place 5
                // pulls s3 and s5 forward by one and gives 1, 4, 3, 5, 2, 6, the numbers checked
                // below.
                sort.SelectById("s2"); // now the third
                Press(d, CDlgSortOrder::kPlaceButtons[4]);
                sort.SelectById("u3");
                sort.UpdateButtons();
                // Units are ordered among the three at the top level, so the limit is now place 3
                // although the unit u1 holds six persons.
                EXPECT_TRUE(d.GetDlgItem(CDlgSortOrder::kPlaceButtons[2])->isEnabled());
                EXPECT_FALSE(d.GetDlgItem(CDlgSortOrder::kPlaceButtons[3])->isEnabled());
                Press(d, CDlgSortOrder::kPlaceButtons[0]);
                Press(d, CDlgSortOrder::kUp); // at place 1 already: nothing
                Press(d, ui::IDCANCEL);
            }});
    auto xh = [this](const std::string& id) { return Value("select xh from ad01 where id='" + id + "'"); };
    EXPECT_EQ(xh("s1"), "1");
    EXPECT_EQ(xh("s4"), "2");
    EXPECT_EQ(xh("s3"), "3");
    EXPECT_EQ(xh("s5"), "4");
    EXPECT_EQ(xh("s2"), "5");
    EXPECT_EQ(xh("s6"), "6");
    EXPECT_EQ(xh("u3"), "1");
    EXPECT_EQ(xh("u1"), "2");
    EXPECT_EQ(xh("g"), "7"); // a record outside the tree keeps its number
    // The panel was rebuilt in the new order.
    EXPECT_EQ(ChildNames(""), (std::vector<std::string>{"市审计局", "市纪委", "市监委"}));
    EXPECT_EQ(ChildNames("u1"), (std::vector<std::string>{"人1", "人4", "人3", "人5", "人2", "人6"}));
}

// A move the database refuses is told and undone: the tree shows the stored order, and the next move stores
// only its own.
TEST_F(OrgDialogs, AnOrderTheDatabaseRefusesIsToldAndNotKept) {
    // The trigger comes last in the list and fires on updates only, so the rows are inserted
    // normally and just the later renumbering fails. SQLite hands the text given to `raise` back
    // as the error message, which is how the test recognises it in the box shown.
    Start({Unit("u1", "市纪委", "", 1), Person("s1", "人1", "u1", 1), Person("s2", "人2", "u1", 2),
           Person("s3", "人3", "u1", 3),
           "create trigger stay before update on AD01 begin select raise(abort,'暂不允许'); end"});
    // Reads the order from the dialog's own tree, not from the database, to show that the refused
    // move was taken back on screen too.
    const auto names = [](CDlgSortOrder& sort) {
        std::vector<std::string> out;
        QTreeWidgetItem* unit = sort.m_tree->topLevelItem(0);
        for (int i = 0; i < unit->childCount(); ++i) {
            out.push_back(unit->child(i)->text(0).toStdString());
        }
        return out;
    };
    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                auto& sort = static_cast<CDlgSortOrder&>(d);
                sort.SelectById("s3");
                Press(d, CDlgSortOrder::kPlaceButtons[0]);
                ASSERT_FALSE(m_messages.Shown().empty());
                EXPECT_NE(m_messages.Last().text.find("暂不允许"), std::string::npos) << m_messages.Last().text;
                EXPECT_EQ(names(sort), (std::vector<std::string>{"人1", "人2", "人3"}));
                // The trigger is dropped while the dialog stays open, so the next move starts from
                // whatever state the refusal left behind. Had the refused order been kept (人3, 人1,
                // 人2), moving s2 up would give 人3, 人2, 人1 instead of the order expected here.
                ASSERT_TRUE(m_app->m_pDataAccess->Execute("drop trigger stay"));
                sort.SelectById("s2");
                Press(d, CDlgSortOrder::kUp);
                EXPECT_EQ(names(sort), (std::vector<std::string>{"人2", "人1", "人3"}));
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Value("select xh from ad01 where id='s2'"), "1");
    EXPECT_EQ(Value("select xh from ad01 where id='s1'"), "2");
    EXPECT_EQ(Value("select xh from ad01 where id='s3'"), "3");
}

TEST_F(OrgDialogs, RetirementMovesPickedPersonsToRetired) {
    // Only p1 to p3 are serving. p4 and p5 already carry another state and share the surname
    // searched for, so the filter would find four persons if it looked beyond the serving ones.
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1), Person("p2", "张四", "u1", 2),
           Person("p3", "李五", "u1", 3), Person("p4", "张六", "u1", 4, "调离"),
           Person("p5", "张七", "u1", 5, "退休")});
    Command(cmd::kRetire, {[&](ui::Dialog& d) {
                auto& leave = static_cast<CDlgLeave&>(d);
                EXPECT_EQ(leave.m_listServing.GetItemCount(), 3);
                d.GetDlgItemAs<QLineEdit>(1040)->setText(QStringLiteral("张"));
                ASSERT_EQ(leave.m_listServing.GetItemCount(), 2);
                // Row 1 of the filtered list is 张四; in the full list the same index would be 张四 as
                // well, but the row after it would be 李五.
                leave.m_listServing.SelectRow(1);
                Press(d, 1236);
                EXPECT_EQ(leave.m_listRetire.GetItemText(0, 1), "张四");
                // Column 0 is a running number made from the rows in sight, so 张三, left alone
                // under the filter, is numbered 1.
                EXPECT_EQ(leave.m_listServing.GetItemText(0, 0), "1");
                d.GetDlgItemAs<QLineEdit>(1040)->setText(QString());
                EXPECT_EQ(leave.m_listServing.GetItemCount(), 2); // 张四 waits in the other list
                SaveScreen(d, "leave_dialog");
                Press(d, ui::IDOK);
            }});
    EXPECT_EQ(Value("select zt from ad01 where id='p2'"), "退休");
    EXPECT_EQ(Value("select zt from ad01 where id='p1'"), "在职");
    // p1 and p3 still serve, p4 had left before, and p2 joins p5 among the retired: 2, 1, 0 and 2.
    EXPECT_EQ(Frame()->PaneText(1), "在职:2  调离:1  离职:0  退休:2");
}

TEST_F(OrgDialogs, BatchDeletionBelowDeputySectionAfterTheAdminPassword) {
    // p2 holds the deputy-section grade itself and so is not below it. u1 gets a junior grade on
    // purpose: a unit must not be listed, whatever its grade.
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "甲", "u1", 1), Person("p2", "乙", "u1", 2),
           Person("p3", "丙", "u1", 3), "update AD01 set ZJ='副科级' where ID='p2'",
           "update AD01 set ZJ='科员' where ID='p3'", "update AD01 set ZJ='科员' where ID='u1'"});
    auto password = [](ui::Dialog& d) {
        d.SetDlgItemText(IDC_ADMIN_PASSWORD, "1");
        d.OnCommand(ui::IDOK);
    };
    // The scripts are used in the order the dialogs open: the password first, then the list.
    Command(cmd::kBatchDeleteJunior, {password, [&](ui::Dialog& d) {
                                          auto& del = static_cast<CDlgBatchDelete&>(d);
                                          ASSERT_EQ(del.m_list.GetItemCount(), 2); // 甲 (no grade) and 丙
                                          EXPECT_EQ(del.m_list.GetItemText(0, 3), "甲");
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(2)");
                                          SaveScreen(d, "batch_delete_dialog");
                                          Press(d, 1140); // all checked: all off
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(0)");
                                          // With nothing checked the press ends in a message and
                                          // no question, so the answer is queued only before the
                                          // second press, once 1142 has checked both rows again.
                                          Press(d, 1034);
                                          Press(d, 1142);
                                          m_messages.QueueAnswer(ui::IDYES);
                                          Press(d, 1034);
                                          EXPECT_EQ(del.m_list.GetItemCount(), 0);
                                          EXPECT_EQ(d.GetDlgItemText(1034), "删除(0)");
                                          Press(d, ui::IDCANCEL);
                                      }});
    ASSERT_GE(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[0].text, "至少要选中一条记录才能进行此操作！");
    EXPECT_EQ(m_messages.Shown()[1].text, "确认是否删除以上选中的 \"2\"人？");
    // The unit u1 and the person p2 remain.
    EXPECT_EQ(Count("select count(*) from ad01"), 2);
    EXPECT_EQ(ChildNames("u1"), (std::vector<std::string>{"乙"}));

    // Closing the password dialog ends the command.
    Command(cmd::kBatchDeleteJunior, {[](ui::Dialog& d) { d.OnCommand(ui::IDCANCEL); }});
    // The last dialog run is still the password one, so the list was never opened after the
    // cancel.
    EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_ADMIN_PWD);
}

// A retirement the database refuses keeps the dialog and every person where they were.
TEST_F(OrgDialogs, ARetirementTheDatabaseRefusesKeepsTheDialogAndThePersons) {
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1), Person("p2", "李四", "u1", 2),
           "create trigger stay before update on AD01 begin select raise(abort,'暂不允许'); end"});
    // Starts false and is set inside the script, since after `Command` returns the dialog has been
    // closed by the cancel and its visibility would say nothing about the refused store.
    bool stayed = false;
    Command(cmd::kRetire, {[&](ui::Dialog& d) {
                auto& leave = static_cast<CDlgLeave&>(d);
                leave.m_listServing.SelectRow(0);
                Press(d, 1236);
                Press(d, ui::IDOK);
                stayed = d.isVisible();
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_NE(m_messages.Last().text.find("暂不允许"), std::string::npos) << m_messages.Last().text;
    EXPECT_EQ(Count("select count(*) from ad01 where zt='退休'"), 0);
}
