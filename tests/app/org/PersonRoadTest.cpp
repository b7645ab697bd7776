// The clerk's road end to end: log in, add a person, change it, move it to another unit, put it first
// and delete it, with the stored rows checked after every step.
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/org/CDlgSortOrder.h"

// Each step works on what the step before left behind, including the selection and the clipboard,
// so the order of the steps is part of the test.
TEST_F(OrgDialogs, AddModifyMoveReorderAndDeleteAPerson) {
    Start({Unit("A", "市纪委", "", 1), Person("a1", "张三", "A", 1), Unit("B", "市监委", "", 2),
           Person("b1", "赵六", "B", 1), Person("b2", "钱七", "B", 2)});
    EXPECT_EQ(Services().logins, 1);
    // Finds the person by name, which works only while exactly one row has it; the checks after
    // the deletion go by id.
    auto row = [this](const std::string& column) { return Value("select " + column + " from ad01 where mc='孙八'"); };

    Select("A");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                Type(d, 1004, "孙八");
                Type(d, 1005, "110101198001011234");
                Choose(d, 1002, "在职");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    const std::string id = row("id");
    // The length of a GUID written out with its hyphens.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(row("pid"), "A");
    EXPECT_EQ(row("xh"), "2");
    // An archive record with a file, to see them move and go with the person.
    EXPECT_TRUE(
        m_app->m_pDataAccess->Execute("insert into AD02 (WID,WCRC,RID,ZT,LX) values ('w1','','" + id + "',0,0)"));
    EXPECT_TRUE(m_app->m_pDataAccess->Execute("insert into AD03 (ID,RID,WID,LX) values ('f1','" + id + "','w1',0)"));

    // Nothing is selected anew: the person just added is still the selected node.
    Command(cmd::kModify, {[&](ui::Dialog& d) {
                EXPECT_EQ(d.GetDlgItemText(1004), "孙八");
                Type(d, 1013, "副主任");
                Press(d, ui::IDOK);
            }});
    EXPECT_EQ(row("zw"), "副主任");
    // Modifying must leave the archive record attached to the person.
    EXPECT_EQ(Count("select count(*) from ad02 where rid='" + id + "'"), 1);

    Command(cmd::kTransferOut);
    Select("B");
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kTransferIn);
    EXPECT_EQ(row("pid"), "B");
    // The two persons of the new unit hold 1 and 2, so the person moved in gets 3.
    EXPECT_EQ(row("xh"), "3");
    EXPECT_EQ(Count("select count(*) from ad03 where rid='" + id + "'"), 1);
    EXPECT_EQ(ChildNames("B"), (std::vector<std::string>{"赵六", "钱七", "孙八"}));
    SaveScreen(*Frame(), "road_after_transfer");

    Command(cmd::kSortOrder, {[&](ui::Dialog& d) {
                // The sort command opens this dialog class, which is what makes the cast valid.
                auto& sort = static_cast<CDlgSortOrder&>(d);
                sort.SelectById(id);
                // The first of the place buttons moves the chosen row to the front, and the others
                // shift: 孙八 goes from 3 to 1, 赵六 from 1 to 2.
                Press(d, CDlgSortOrder::kPlaceButtons[0]);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(row("xh"), "1");
    EXPECT_EQ(Value("select xh from ad01 where id='b1'"), "2");
    EXPECT_EQ(ChildNames("B"), (std::vector<std::string>{"孙八", "赵六", "钱七"}));

    // The deletion acts on the selected node, so the person is selected by id after the
    // reordering.
    Select(id);
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kDelete);
    EXPECT_EQ(m_messages.Last().text, "确认是否删除 孙八 吗？");
    EXPECT_EQ(Count("select count(*) from ad01 where id='" + id + "'"), 0);
    // The records inserted by hand must go with the person, although the question names only the
    // person.
    EXPECT_EQ(Count("select count(*) from ad02 where rid='" + id + "'"), 0);
    EXPECT_EQ(Count("select count(*) from ad03 where rid='" + id + "'"), 0);
    EXPECT_EQ(ChildNames("B"), (std::vector<std::string>{"赵六", "钱七"}));
    SaveScreen(*Frame(), "road_after_delete");
}
