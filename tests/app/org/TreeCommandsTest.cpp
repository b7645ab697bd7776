// Deleting, the check-box mode and moving units and persons through the clipboard.
#include "tests/app/org/OrgDialogsSupport.h"

#include "common/log/LogFile.h"
#include "tests/app/StallCheck.h"
#include "org/persons/TransferDocument.h"
#include "platform/sys/ClipboardFormat.h"

#include <fstream>
#include <thread>

namespace {

// Builds the statements expected for a deletion, three for each id and in the order of the ids.
// Batches are compared as whole lists, so the order counts: eight ids give 24 statements.
std::vector<std::string> ThreeEach(const std::vector<std::string>& ids) {
    std::vector<std::string> statements;
    for (const std::string& id : ids) {
        statements.push_back("delete from AD01 where id='" + id + "'");
        statements.push_back("delete from AD02 where rid='" + id + "'");
        statements.push_back("delete from AD03 where rid='" + id + "'");
    }
    return statements;
}

} // namespace

TEST_F(OrgDialogs, DeletingAUnitTakesItsWholeSubtreeInOneBatch) {
    Start({Unit("U", "总局", "", 1), Unit("S1", "一处", "U", 1), Unit("S2", "二处", "U", 2), Person("e", "戊", "U", 3),
           Person("a", "甲", "S1", 1), Person("b", "乙", "S1", 2), Person("c", "丙", "S2", 1),
           Person("d", "丁", "S2", 2), Unit("V", "别局", "", 2), Warning("w1", "a", 1, 0),
           "insert into AD03 (ID,RID,WID,LX) values ('f1','a','w1',0)"});
    RecordingDb recording(*m_app->m_pDataAccess);
    // Kept so that the application gets its own database back before the recorder goes out of
    // scope.
    CDataAccess* real = m_app->m_pDataAccess;
    m_app->m_pDataAccess = &recording;
    Select("U");
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kDelete);
    EXPECT_EQ(m_messages.Last().text, "确认是否删除 总局 吗？");
    // Answering No must not send even an empty batch.
    EXPECT_TRUE(recording.batches.empty());

    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kDelete);
    m_app->m_pDataAccess = real;
    ASSERT_EQ(recording.batches.size(), 1u);
    // Each node comes before what is below it, and one branch is finished before the next begins:
    // S1 with a and b, then S2 with c and d, then e.
    EXPECT_EQ(recording.batches[0], ThreeEach({"U", "S1", "a", "b", "S2", "c", "d", "e"}));
    EXPECT_EQ(Count("select count(*) from ad01"), 1);
    EXPECT_EQ(Count("select count(*) from ad02"), 0);
    EXPECT_EQ(Count("select count(*) from ad03"), 0);
    // Only the other unit is left, so the node list of the panel has to shrink along with the
    // visible tree.
    EXPECT_EQ(Tree()->m_arrNodes.size(), 1u);
    EXPECT_EQ(ChildNames(""), (std::vector<std::string>{"别局"}));
    EXPECT_EQ(Tree()->GetSelectedNode(), nullptr);
}

TEST_F(OrgDialogs, BatchModeDeletesTickedNodesWithWhatIsBelowThem) {
    // Includes a person at the top level with another person below, so that a ticked node has
    // something under it.
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1), Person("p2", "李四", "u1", 2),
           Person("p3", "王五", "u1", 3), Person("tp", "顶层人", "", 2), Person("tc", "挂着的人", "tp", 1)});
    Command(cmd::kToggleBatchDeleteMode);
    ASSERT_TRUE(Tree()->HasCheckBoxes());
    EXPECT_TRUE(Frame()->Dispatcher().Query(cmd::kToggleBatchDeleteMode).checked);
    // Units carry no box to tick.
    EXPECT_FALSE(Tree()->FindItemById("u1")->flags() & Qt::ItemIsUserCheckable);

    m_messages.QueueAnswer(ui::IDYES);
    Select("p1");
    Command(cmd::kDelete);
    // A selected person does not count here: with no box ticked the question speaks of 0 people,
    // and even a Yes deletes nothing.
    EXPECT_EQ(m_messages.Last().text, "确认是否批量删除 0 人吗？");
    EXPECT_EQ(Count("select count(*) from ad01"), 6);

    for (const char* id : {"p1", "p3", "tp"}) {
        Tree()->FindItemById(id)->setCheckState(0, Qt::Checked);
    }
    Select("u1"); // the command needs a selection; the delete before cleared it
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kDelete);
    // Three boxes are ticked, but 挂着的人 sits below the ticked 顶层人 and is counted too, which makes
    // 4.
    EXPECT_EQ(m_messages.Last().text, "确认是否批量删除 4 人吗？");
    EXPECT_EQ(Count("select count(*) from ad01"), 6);

    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kDelete);
    SaveScreen(*Frame(), "tree_batch_delete_mode");
    // Of six rows four are gone; the unit and 李四 remain.
    EXPECT_EQ(Count("select count(*) from ad01"), 2);
    EXPECT_EQ(Value("select mc from ad01 where lx=1"), "李四");
    EXPECT_EQ(Tree()->m_arrNodes.size(), 2u);
    EXPECT_EQ(ChildNames("u1"), (std::vector<std::string>{"李四"}));
    EXPECT_TRUE(Tree()->HasCheckBoxes()); // the mode survives deletions

    Command(cmd::kToggleBatchDeleteMode);
    EXPECT_FALSE(Tree()->HasCheckBoxes());
    EXPECT_EQ(Tree()->GetSelectedNode(), nullptr); // rebuilt
}

// The clerk reads the headline and the database's reason; the statement goes to the log only, written aside: on a
// slow disk the window does not wait for it.
TEST_F(OrgDialogs, AFailedDeleteLeavesRowsAndTree) {
    // Only the row p3 is protected, so the deletion of its unit starts well and fails on the way.
    Seed({"create trigger keep before delete on AD01 when old.ID='p3' begin select raise(abort,'按规定保留'); end"});
    StartWithTree();
    // The log goes to a folder of the test with a fixed time, and the last function sleeps to play
    // the slow disk.
    const LogFileSeam log(
        P("log/"), [] { return std::tm{}; }, [] { std::this_thread::sleep_for(apptest::StallCheck::kHeavyStep); });
    Select("d2");
    m_messages.QueueAnswer(ui::IDYES);
    {
        // The check lives only as long as this block, so it watches the command and not the wait
        // for the log below.
        apptest::StallCheck stalls;
        Command(cmd::kDelete);
        EXPECT_TRUE(stalls.NoStall());
    }
    // The log is written aside, so it has to be flushed before the file is read.
    FlushLogFileAside();
    // A result of 0 from rfind with start 0 means that the message begins with this headline.
    EXPECT_EQ(m_messages.Last().text.rfind("删除失败！\r\n错误原因：", 0), 0u) << m_messages.Last().text;
    EXPECT_NE(m_messages.Last().text.find("按规定保留"), std::string::npos);
    EXPECT_EQ(m_messages.Last().text.find("SQL:"), std::string::npos) << m_messages.Last().text;
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
    // The same fixed time as in the log set-up above, so the path leads to the file just written.
    std::ifstream logged(LogFilePath(std::tm{}));
    const std::string lines((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("SQL:delete from AD01"), std::string::npos) << lines;
    // The unit's own row comes before its person in a deletion, so finding both rows shows that
    // the failed batch was undone as a whole.
    EXPECT_EQ(Count("select count(*) from ad01 where id in ('d2','p3')"), 2);
    EXPECT_NE(Tree()->FindItemById("p3"), nullptr);
    // Three units below or at the top besides 市监委 and four persons: all eight nodes are still
    // listed.
    EXPECT_EQ(Tree()->m_arrNodes.size(), 8u);
}

TEST_F(OrgDialogs, TransferMovesANodeBelowTheSelectedUnit) {
    Start({Unit("A", "甲单位", "", 1), Person("p", "张三", "A", 1), Unit("B", "乙单位", "", 2),
           Person("b1", "一", "B", 1), Person("b2", "二", "B", 2), Person("b3", "三", "B", 3),
           Warning("w1", "p", 0, 0)});
    Select("p");
    EXPECT_FALSE(Frame()->Dispatcher().Query(cmd::kTransferIn).enabled);
    Command(cmd::kTransferOut);
    EXPECT_TRUE(transfer::ClipboardHasTransfer());
    EXPECT_FALSE(Frame()->Dispatcher().Query(cmd::kTransferIn).enabled); // a person is selected

    Select("B");
    ASSERT_TRUE(Frame()->Dispatcher().Query(cmd::kTransferIn).enabled);
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kTransferIn);
    EXPECT_EQ(m_messages.Last().text, "确认要调入“张三”的廉政档案吗？");
    EXPECT_EQ(Value("select pid from ad01 where id='p'"), "A");
    // A No keeps the transfer on the clipboard, so the same move can be tried again at once.
    EXPECT_TRUE(transfer::ClipboardHasTransfer());

    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kTransferIn);
    EXPECT_EQ(Value("select pid from ad01 where id='p'"), "B");
    // Three persons are already in the unit, so the one moved in gets 4.
    EXPECT_EQ(Value("select xh from ad01 where id='p'"), "4");
    // The record refers to the person by id, which the move does not change.
    EXPECT_EQ(Value("select rid from ad02 where wid='w1'"), "p");
    EXPECT_EQ(ChildNames("B"), (std::vector<std::string>{"一", "二", "三", "张三"}));
    // A completed move clears the clipboard, so it cannot be repeated; that is why the command is
    // disabled even with a unit selected.
    EXPECT_FALSE(transfer::ClipboardHasTransfer());
    Select("A");
    EXPECT_FALSE(Frame()->Dispatcher().Query(cmd::kTransferIn).enabled);

    // A unit with its persons goes to the top level; only its own row changes.
    Select("B");
    Command(cmd::kTransferOut);
    // With nothing selected, the target is the top level.
    Select("");
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kTransferIn);
    EXPECT_EQ(Value("select pid from ad01 where id='B'"), "");
    EXPECT_EQ(Value("select pid from ad01 where id='b1'"), "B");
    EXPECT_EQ(ChildNames("").back(), "乙单位");
    // The three persons from the start and 张三, who came in before the unit itself was moved.
    EXPECT_EQ(ChildNames("B").size(), 4u);
}

TEST_F(OrgDialogs, TransferRefusesItsOwnSubtreeAndUnreadableClipboards) {
    StartWithTree();
    Select("u1");
    Command(cmd::kTransferOut);
    // This office lies below the unit just taken out, so the move would hang the unit under
    // itself.
    Select("d1");
    Command(cmd::kTransferIn);
    EXPECT_EQ(m_messages.Last().text, CDlgMenu::kTransferIntoItself);
    EXPECT_EQ(Value("select pid from ad01 where id='u1'"), "");

    // Foreign bytes under the format: nothing can be read, so nothing is found.
    EXPECT_TRUE(sys::SetClipboardFormatData(transfer::kClipboardFormat, {'n', 'o', 't', 'o', 'l', 'e'}));
    // Cleared so that the boxes of the next command can be counted from zero.
    m_messages.Clear();
    Command(cmd::kTransferIn);
    ASSERT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Shown()[0].text, "读取数据出错！");
    EXPECT_EQ(m_messages.Shown()[1].text, "转出的单位/人员不存在！");

    // A transfer from another installation names no node here.
    transfer::PutTransferOnClipboard("00000000-0000-0000-0000-000000000000");
    m_messages.Clear();
    Command(cmd::kTransferIn);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Last().text, "转出的单位/人员不存在！");
}
