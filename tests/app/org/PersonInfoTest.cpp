// The unit and person form through its commands: adding, modifying, the rules and look-ups, the password.
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/dialogs/CDlgInputBox.h"
#include "app/login/LoginCheck.h"
#include "app/org/CDlgPersonInfo.h"
#include "org/persons/PersonPassword.h"

namespace {

constexpr int kName = 1004;
// The unit form uses this control for the contact person, and both values end up in the column
// sfz.
constexpr int kIdCard = 1005;
constexpr int kBirth = 1062;
constexpr int kRemark = 1000;
constexpr int kUserName = 1069;
constexpr int kPassword = 1118;

} // namespace

// Two persons are entered in one run of the dialog: OK stores the entry and clears the form but
// leaves it open, so the script has to end with Cancel.
TEST_F(OrgDialogs, PersonsAreAddedInARowWithTheirOrderAndTypedTextsAsTheyStand) {
    StartWithTree();
    Select("d1");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                EXPECT_EQ(d.GetWindowText(), "新增人员");
                EXPECT_EQ(d.GetDlgItemText(1011), "办公室");
                EXPECT_TRUE(d.GetDlgItem(kUserName)->isHidden()); // local Access: no login rows
                // Enter moves on to the next field and never submits the form.
                d.GetDlgItem(kName)->setFocus();
                // The name is still empty at this point, so a form submitted by Enter would also
                // show up as a message box in the check after the command.
                QTest::keyClick(d.GetDlgItem(kName), Qt::Key_Return);
                EXPECT_TRUE(d.isVisible());
                Type(d, kName, "O'Neil");
                Type(d, kRemark, "#BZ# '#ID#'");
                Choose(d, 1001, "男");
                SaveScreen(d, "person_dialog_add");
                Press(d, ui::IDOK);
                EXPECT_EQ(d.GetDlgItemText(kName), ""); // cleared for the next entry
                // Clearing the form does not leave this combo empty; it comes back with its
                // default.
                EXPECT_EQ(d.GetDlgItemAs<CCellCombo>(1008)->GetText(), "汉族");
                Type(d, kName, "周八");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    // Neither entry may raise a box; if one did, its text is printed with the failure.
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    // The quote is doubled for SQL only; the stored name has one. The order is 3 because 张三 and 李四
    // already hold 1 and 2 in this unit.
    EXPECT_EQ(Value("select xh from ad01 where mc='O''Neil'"), "3");
    // The remark holds quotes and words between # signs, and all of it must arrive in the row as
    // plain text.
    EXPECT_EQ(Value("select bz from ad01 where mc='O''Neil'"), "#BZ# '#ID#'");
    EXPECT_EQ(Value("select pid from ad01 where mc='O''Neil'"), "d1");
    EXPECT_EQ(Value("select xh from ad01 where mc='周八'"), "4");
    EXPECT_EQ(ChildNames("d1"), (std::vector<std::string>{"张三", "李四", "O'Neil", "周八"}));
    // The person added last ends up as the selected node, so a following command acts on it.
    EXPECT_EQ(Tree()->GetSelectedNode()->MC, "周八");

    // Edition 8 wants the identity card and the other starred fields.
    m_app->m_iAppType = 8;
    Select("d1");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                Type(d, kName, "吴九");
                // Only the name is filled in, so OK is refused and the dialog stays open until
                // Cancel.
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Last().text, "身份证不能为空！");
    EXPECT_EQ(Count("select count(*) from ad01 where mc='吴九'"), 0);
}

// Covers the two ways to add a unit: one ignores the selection and puts the unit at the top, the
// other hangs it below the selected unit.
TEST_F(OrgDialogs, ATopLevelUnitGoesToTheTopWhateverIsSelected) {
    StartWithTree();
    // A person deep in the tree is selected, so a parent taken from the selection would show up in
    // pid.
    Select("p1");
    Command(cmd::kAddUnit, {[&](ui::Dialog& d) {
                EXPECT_EQ(d.GetWindowText(), "新增单位");
                EXPECT_TRUE(d.GetDlgItem(1011)->isHidden());
                EXPECT_EQ(d.GetDlgItemText(1029), "单位 *");
                Type(d, kName, "市审计局");
                Type(d, kIdCard, "钱联系");
                SaveScreen(d, "unit_dialog_add");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Value("select pid from ad01 where mc='市审计局'"), "");
    // The two units at the top hold 1 and 2, so the new one gets 3.
    EXPECT_EQ(Value("select xh from ad01 where mc='市审计局'"), "3");
    EXPECT_EQ(Value("select lx from ad01 where mc='市审计局'"), "0");
    // The default of the combo is stored for a unit as well, although the test never sets it.
    EXPECT_EQ(Value("select mz from ad01 where mc='市审计局'"), "汉族");
    EXPECT_EQ(Value("select sfz from ad01 where mc='市审计局'"), "钱联系");
    EXPECT_EQ(ChildNames(""), (std::vector<std::string>{"市纪委", "市监委", "市审计局"}));

    // A sub-unit of the selected unit.
    Select("u2");
    Command(cmd::kAddSubUnit, {[&](ui::Dialog& d) {
                EXPECT_EQ(d.GetWindowText(), "新增下属单位");
                EXPECT_EQ(d.GetDlgItemText(1059), "上级单位");
                Type(d, kName, "二室");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Value("select pid from ad01 where mc='二室'"), "u2");
    // Units and persons below one parent share a single numbering: 赵六 holds 1 in this unit, so the
    // sub-unit gets 2.
    EXPECT_EQ(Value("select xh from ad01 where mc='二室'"), "2");
}

// The existing 张三 sits in d1 while the new one is entered in d2, so the name is looked for beyond
// the selected unit.
TEST_F(OrgDialogs, ASameNameAsksAndNoKeepsTheInput) {
    StartWithTree();
    Select("d2");
    // The answer has to be queued before the command, because the question comes up while the
    // script presses OK.
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                Type(d, kName, "张三");
                Press(d, ui::IDOK);
                // After a No the form is not cleared, unlike after a stored entry, so the user can
                // correct the name.
                EXPECT_EQ(d.GetDlgItemText(kName), "张三");
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(m_messages.Last().text, "张三在库里有重名！\r\n确认是否新建 ？");
    EXPECT_EQ(m_messages.Last().title, "请确认");
    // Still the one row from the seeded tree.
    EXPECT_EQ(Count("select count(*) from ad01 where mc='张三'"), 1);
}

TEST_F(OrgDialogs, IdCardGivesTheBirthDateAndCustomRankIsAdded) {
    StartWithTree();
    Select("d2");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                QWidget* card = d.GetDlgItem(kIdCard);
                auto leave = [card] {
                    // The event is sent straight to the field, so its leaving code runs without
                    // the focus having to move in a real window.
                    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                    QApplication::sendEvent(card, &out);
                };
                Type(d, kIdCard, "11010119630412123X");
                leave();
                // Characters 7 to 12 of the number are 196304, which gives the year 1963 and the
                // month 04.
                EXPECT_EQ(d.GetDlgItemText(kBirth), "1963.04");
                // This number breaks off after eleven characters, before the month, so leaving the
                // field must not touch the date found earlier.
                Type(d, kIdCard, "11010119630");
                leave();
                EXPECT_EQ(d.GetDlgItemText(kBirth), "1963.04");

                // Queued from inside the running script: choosing the last entry of the combo
                // opens a second dialog, which takes this script while the person form is still
                // open.
                m_dialogs.QueueScript([](ui::Dialog& input) {
                    input.SetDlgItemText(1040, "调研员");
                    input.OnCommand(ui::IDOK);
                });
                auto* rank = d.GetDlgItemAs<CCellCombo>(1009);
                rank->setCurrentIndex(rank->count() - 1);
                // Setting the index from code does not make Qt emit activated, which it keeps for
                // a choice by the user, so the test emits it itself.
                emit rank->activated(rank->count() - 1);
                EXPECT_EQ(rank->GetText(), "调研员");
                // The new rank goes in just before the entry for custom input, which must stay
                // last to be found there again.
                EXPECT_EQ(rank->itemText(rank->count() - 1).toStdString(), "自定义...");
                EXPECT_EQ(rank->itemText(rank->count() - 2).toStdString(), "调研员");
                Press(d, ui::IDCANCEL);
            }});
}

// A name and an identity-card number are kept as the look-ups compare them, whether added or modified: the name
// without spaces of any kind at its ends, the number in ASCII without spaces and with a capital X; the tree
// finds the person by the number however it is typed, and the birth date comes from a number typed full-width.
// A unit's name is trimmed as well; its contact person is kept as typed.
TEST_F(OrgDialogs, NamesAndIdCardsAreKeptAsTheSearchLooksForThem) {
    StartWithTree();
    Select("d2");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                // The name starts with the ideographic space U+3000 and ends with an ordinary one;
                // both must go.
                Type(d, kName, "\u3000周八 ");
                // Full-width digits, a full-width small x and two inner spaces, which together
                // must come out as 11010119630412123X.
                Type(d, kIdCard, "１１０１０１ 19630412 123ｘ");
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(d.GetDlgItem(kIdCard), &out);
                EXPECT_EQ(d.GetDlgItemText(kBirth), "1963.04");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    // The look-up uses the trimmed name, so an empty id would mean that the spaces were stored.
    const std::string id = Value("select id from ad01 where mc='周八'");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Value("select sfz from ad01 where id='" + id + "'"), "11010119630412123X");
    EXPECT_EQ(Tree()->GetSelectedNode()->MC, "周八");
    // The node in the tree must hold the cleaned number too, not only the row, since the next
    // look-up goes through the tree.
    EXPECT_EQ(Tree()->GetSelectedNode()->SFZ, "11010119630412123X");
    // Asked with a small x while the stored number has a capital one.
    EXPECT_EQ(Tree()->FindIdByIdCard("11010119630412123x"), id);

    Select("p1");
    Command(cmd::kModify, {[&](ui::Dialog& d) {
                // The zero-width space U+200B is dropped even between two characters; the no-break
                // space U+00A0 is cut from the end.
                Type(d, kName, "张\u200B三\u00A0");
                // A tab and an apostrophe in front and an en space behind are all removed, leaving
                // the eighteen digits.
                Type(d, kIdCard, "\t'110101196304121234\u2002");
                // The remark keeps its inner gap, but the no-break space is stored as an ordinary
                // one.
                Type(d, kRemark, "已\u00A0调出");
                Press(d, ui::IDOK);
            }});
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_EQ(Value("select mc from ad01 where id='p1'"), "张三");
    EXPECT_EQ(Value("select sfz from ad01 where id='p1'"), "110101196304121234");
    EXPECT_EQ(Value("select bz from ad01 where id='p1'"), "已 调出");
    EXPECT_EQ(Tree()->FindItemById("p1")->text(0).toStdString(), "张三");

    Select("u2");
    Command(cmd::kAddSubUnit, {[&](ui::Dialog& d) {
                Type(d, kName, " 二室\u3000");
                // The same control as the identity card, but on a unit the inner space has to
                // survive, so the cleaning depends on the kind of node.
                Type(d, kIdCard, "钱 联系");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Value("select sfz from ad01 where mc='二室'"), "钱 联系");
}

TEST_F(OrgDialogs, ModifyRenamesAndStoresThePasswordEncipheredNeverShowingIt) {
    // This row holds the user name that the form must refuse later. It goes in before the start,
    // so it is there when the application opens the database.
    Seed({"insert into AD01 (ID,MC,PID,LX,XH,YHM) values ('p9','孙七','d2',1,2,'taken')"});
    StartWithTree();
    Select("p1");
    // The login rows are shown in the SQL Server mode; the statements of that mode are not this file's.
    m_app->m_bSQLServer = 1;
    Command(cmd::kModify, {[&](ui::Dialog& d) {
                // The form has been set up by the time the script runs, so the flag can go back to
                // 0 here; it must do so before OK, which stores the row in the local database.
                m_app->m_bSQLServer = 0;
                EXPECT_EQ(d.GetWindowText(), "修改...");
                EXPECT_TRUE(d.GetDlgItem(1003)->isHidden());
                EXPECT_EQ(d.GetDlgItemText(ui::IDOK), "修改");
                EXPECT_EQ(d.GetDlgItemText(1011), "办公室");
                Type(d, kName, "张三丰");
                Type(d, kUserName, "taken");
                Press(d, ui::IDOK); // another row holds it
                // The refusal leaves the form open with its input, so only the user name has to be
                // typed again.
                EXPECT_TRUE(d.isVisible());
                Type(d, kUserName, "zs");
                Type(d, kPassword, "pw");
                SaveScreen(d, "person_dialog_modify");
                Press(d, ui::IDOK);
            }});
    // The first box is checked by its index, so that a later one could not take its place.
    EXPECT_EQ(m_messages.Shown().at(0).text, "taken 登录用户名已经存在！");
    EXPECT_EQ(Value("select mc from ad01 where id='p1'"), "张三丰");
    EXPECT_EQ(Tree()->FindItemById("p1")->text(0).toStdString(), "张三丰");
    const std::string stored = Value("select yhmm from ad01 where id='p1'");
    // The row must hold what StoredPasswordOf makes of the typed text, and the next check rules
    // out the text itself.
    EXPECT_EQ(stored, StoredPasswordOf("pw").value());
    EXPECT_NE(stored, "pw");

    // Shown empty; left empty it keeps the stored one; one's own user name is fine.
    Command(cmd::kModify, {[&](ui::Dialog& d) {
                // The field is empty although a password is stored, so an empty field on saving
                // has to mean no change.
                EXPECT_EQ(d.GetDlgItemText(kPassword), "");
                EXPECT_EQ(d.GetDlgItemText(kUserName), "zs");
                Type(d, kRemark, "备注");
                Press(d, ui::IDOK);
            }});
    // Only the remark was typed this time, and the stored password must be the same text as
    // before.
    EXPECT_EQ(Value("select yhmm from ad01 where id='p1'"), stored);
    EXPECT_EQ(Value("select bz from ad01 where id='p1'"), "备注");

    // The stored password is the one a reporting unit logs in with.
    CVELMApp client;
    // The client borrows the database and the services of the fixture, so it logs in against the
    // row saved above.
    client.m_pDataAccess = m_app->m_pDataAccess;
    client.m_bReportClient = 1;
    client.SetServices(m_services.get());
    // CheckLogin answers with an empty text when the login succeeds. The password as typed gets
    // in, while the text stored in the row does not.
    EXPECT_EQ(login::CheckLogin(client, "zs", "pw"), "");
    EXPECT_NE(login::CheckLogin(client, "zs", stored), "");
    // The borrowed pointers are taken away before the client is destroyed; the fixture still needs
    // what they point to.
    client.m_pDataAccess = nullptr;
    client.SetServices(nullptr);
}

// A character GBK cannot hold would make every later save of the person's documents fail: the form refuses
// it, names the field and puts the focus there, for persons and units alike.
TEST_F(OrgDialogs, TextTheFilesCannotHoldIsRefusedNamingTheField) {
    StartWithTree();
    Select("d1");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                // QApplication reports a focus widget only within the active window, so the dialog
                // is made active before the focus checks.
                QApplication::setActiveWindow(&d);
                Type(d, kName, "赵😀");
                Press(d, ui::IDOK);
                // The position counts characters from 1, not bytes: 赵 takes three bytes in UTF-8,
                // yet the sign after it is the second.
                EXPECT_EQ(m_messages.Last().text, "姓名中的第2个字“😀”（U+1F600）无法保存，请修改！");
                EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONWARNING);
                EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(kName));
                // With the name corrected, the next refusal must come from the remark, which shows
                // that the message and the focus follow the field at fault.
                Type(d, kName, "赵七");
                Type(d, kRemark, "备注한");
                Press(d, ui::IDOK);
                EXPECT_EQ(m_messages.Last().text, "备注中的第3个字“한”（U+D55C）无法保存，请修改！");
                EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(kRemark));
                // Once both fields can be stored, the same form goes through without being opened
                // again.
                Type(d, kRemark, "备注");
                Press(d, ui::IDOK);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Count("select count(*) from ad01 where mc='赵😀'"), 0);
    EXPECT_EQ(Value("select bz from ad01 where mc='赵七'"), "备注");

    Select("u2");
    Command(cmd::kAddSubUnit, {[&](ui::Dialog& d) {
                Type(d, kName, "二室");
                Type(d, kIdCard, "钱😀");
                Press(d, ui::IDOK);
                // The control is the one used for the identity card, but the message must call it
                // by its label on the unit form.
                EXPECT_EQ(m_messages.Last().text, "联系人中的第2个字“😀”（U+1F600）无法保存，请修改！");
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(Count("select count(*) from ad01 where mc='二室'"), 0);
}

TEST_F(OrgDialogs, EnterInTheRemarkMovesOnToTheNextField) {
    StartWithTree();
    Select("d1");
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                QWidget* remark = d.GetDlgItem(kRemark);
                Type(d, kRemark, "备注");
                d.activateWindow();
                // Qt moves the keyboard focus reliably only in an active window, so the test waits
                // for that before pressing Enter.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                remark->setFocus();
                QTest::keyClick(remark, Qt::Key_Return);
                EXPECT_EQ(d.GetDlgItemText(kRemark), "备注"); // no new line
                // The focus must have left the remark; the check does not say which field comes
                // next.
                EXPECT_NE(d.focusWidget(), remark);
                EXPECT_TRUE(d.isVisible());
                Press(d, ui::IDCANCEL);
            }});
    // Neither Enter nor Cancel may have stored the remark.
    EXPECT_EQ(Count("select count(*) from ad01 where bz='备注'"), 0);
}

// A person the database refuses is told with the cause; the form keeps what was typed and the tree gains no node.
TEST_F(OrgDialogs, APersonTheDatabaseRefusesKeepsTheFormAndAddsNoNode) {
    StartWithTree();
    // The trigger aborts each insert into AD01 from here on. It is created after the start,
    // because the rows of the tree have to get in first.
    ASSERT_TRUE(m_app->m_pDataAccess->Execute(
        "create trigger refuse before insert on AD01 begin select raise(abort,'没有空间'); end"));
    Select("d1");
    // Taken before the attempt, so the list can be compared whole afterwards.
    const auto before = ChildNames("d1");
    std::string kept;
    Command(cmd::kAddPerson, {[&](ui::Dialog& d) {
                Type(d, kName, "周八");
                Press(d, ui::IDOK);
                // Read inside the script, while the form is still open, and checked after the
                // command.
                kept = d.GetDlgItemText(kName);
                Press(d, ui::IDCANCEL);
            }});
    ASSERT_FALSE(m_messages.Shown().empty());
    // The reason given by the trigger has to reach the user somewhere within the message.
    EXPECT_NE(m_messages.Last().text.find("没有空间"), std::string::npos) << m_messages.Last().text;
    EXPECT_EQ(kept, "周八");
    EXPECT_EQ(ChildNames("d1"), before);
    EXPECT_EQ(Count("select count(*) from ad01 where mc='周八'"), 0);
}
