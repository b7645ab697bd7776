/*
 * Checks the dialogs that manage form names and those that upload, replace and show archive
 * attachments, by running each one modally and acting on it from inside. A test first queues what
 * will be asked for (a script for a dialog, an answer for a message box or a file choice) and only
 * then starts the dialog, because the start does not return until the dialog is closed. Scripts
 * press buttons through OnCommand with control ids and read the controls back. Afterwards the test
 * compares the returned choice, the recorded messages and the rows of at01, ad02 and ad03 with
 * what the script did.
 */
#include "ArchiveDialogsSupport.h"

#include "app/archive/create/CDlgArchiveFormat.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/viewers/ArchiveCellDialogs.h"
#include "app/archive/viewers/CDlgAddAttachment.h"
#include "app/archive/viewers/CDlgOfficeViewer.h"
#include "app/archive/viewers/CDlgPdfViewer.h"
#include "app/archive/viewers/CDlgUploadAttachment.h"
#include "app/dialogs/CDlgInputBox.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/sys/files/FileWriteSeam.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {

using archivetest::ArchiveDialogsTest;
using archivetest::kFixtures;

// Adds the helpers these tests share to the archive fixture, which supplies the application, its
// database and the queues for dialogs, messages and file choices.
class FormatAndAttachments : public ArchiveDialogsTest {
protected:
    // The input box answers with the text.
    void QueueName(const std::string& name) {
        // The name is captured by value because the script runs only when a later command opens
        // the input box, after QueueName has returned. Call QueueName before that command.
        m_dialogs.QueueScript([name](ui::Dialog& input) {
            EXPECT_EQ(input.GetDlgItemText(1142), "档案名称：");
            input.SetDlgItemText(1040, name);
            input.OnCommand(ui::IDOK);
        });
    }
    // Joins columns 2 and 3 of each row, number and name, so a single comparison covers both order
    // and numbering: number 1 with 谈话记录 gives "1.谈话记录". Column 1 holds the tid and is left out.
    static std::vector<std::string> Names(CDlgArchiveFormat& d) {
        std::vector<std::string> names;
        for (int r = 0; r < d.m_listNames.GetItemCount(); ++r) {
            names.push_back(d.m_listNames.GetItemText(r, 2) + "." + d.m_listNames.GetItemText(r, 3));
        }
        return names;
    }
    // Sends the press to the dialog itself and not to the box, at the box's centre. geometry() is
    // relative to the parent widget, so the point is right only for a direct child of the dialog.
    static void ClickBox(ui::Dialog& dialog, int id) {
        const QPoint centre = dialog.GetDlgItem(id)->geometry().center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, dialog.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
    }
};

TEST_F(FormatAndAttachments, FormNamesOfOneKindAreMadeRenamedMovedAndDeleted) {
    // With kinds 1 to 4 emptied, the list starts without rows and new names are numbered from 1,
    // which the expected texts below rely on.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("delete from at01 where lx in (1,2,3,4)"));
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgArchiveFormat&>(dialog);
        EXPECT_EQ(d.m_nKind, 1);
        EXPECT_TRUE(Names(d).empty());
        // "2.DOC格式档案" lists Word names.
        d.m_btnKinds.SetCurSel(1);
        // Selecting the entry and telling the dialog are separate steps. The kind is not the list
        // index: entry 1 gives kind 3, the value the ad02 row below carries in lx.
        d.m_btnKinds.NotifyParent();
        EXPECT_EQ(d.m_nKind, 3);
        QueueName("谈话记录");
        dialog.OnCommand(1042);
        QueueName("函询");
        dialog.OnCommand(1042);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1.谈话记录", "2.函询"}));
        // Reads the table as well as the list, to show that the number on screen is the stored xh.
        EXPECT_EQ(Value("select xh from at01 where tmc='谈话记录'"), "1");
        // No row is selected yet, so renaming must stop at the message. No name is queued, as the
        // input box should not open.
        dialog.OnCommand(1034);
        EXPECT_EQ(m_messages.Last().text, "必须要选中一条记录才能进行此操作！");
        d.m_listNames.SelectRow(1);
        // The apostrophe would end a string literal early if the name reached the SQL text
        // unescaped.
        QueueName("O'Brien 函询");
        dialog.OnCommand(1034);
        EXPECT_EQ(Names(d)[1], "2.O'Brien 函询");
        // Moves row 1 up past row 0. The names change places while the numbers stay with the
        // positions, and the selection follows the moved name to row 0.
        dialog.OnCommand(1063);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1.O'Brien 函询", "2.谈话记录"}));
        EXPECT_EQ(d.m_listNames.GetFirstSelectedRow(), 0);
        SaveScreen(dialog, "archives/archive-format");
        const std::string tid = d.m_listNames.GetItemText(1, 1);
        // An archive that uses the form about to be deleted. Its own name, 02.谈话记录, differs from
        // the form's, so the check at the end can tell the two apart.
        ASSERT_TRUE(m_app.m_adoDatabase.Execute(
            "insert into ad02 (wid,rid,wjm,tid,lx) values ('W9','P1','02.谈话记录','" + tid + "',3)"))
            << m_app.m_adoDatabase.m_strError;
        // The move left row 0 selected. Clearing first makes 谈话记录 in row 1 the only selected row,
        // and so the one deleted.
        d.m_listNames.clearSelection();
        d.m_listNames.SelectRow(1);
        // The answer is queued ahead of the command because the question is asked inside
        // OnCommand. No keeps both names, and the second round with Yes removes one and renumbers
        // nothing, as the remaining name is already number 1.
        m_messages.QueueAnswer(ui::IDNO);
        dialog.OnCommand(1140);
        EXPECT_EQ(Names(d).size(), 2u);
        m_messages.QueueAnswer(ui::IDYES);
        dialog.OnCommand(1140);
        EXPECT_EQ(m_messages.Last().text, "确认是否删除 ？");
        EXPECT_EQ(Names(d), std::vector<std::string>{"1.O'Brien 函询"});
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgArchiveFormat dialog(nullptr, m_app);
    dialog.DoModal();
    // Deleting a form name detaches the archives that used it but does not delete them: tid reads
    // empty, while wjm still returns the archive's name.
    EXPECT_EQ(Value("select tid from ad02 where wid='W9'"), "");
    EXPECT_EQ(Value("select wjm from ad02 where wid='W9'"), "02.谈话记录");
}

// Each form-name command the database refuses tells its reason and leaves the list as stored.
TEST_F(FormatAndAttachments, FormNameCommandsTheDatabaseRefusesTellTheReason) {
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("delete from at01 where lx in (1,2,3,4)"));
    ASSERT_TRUE(m_app.m_adoDatabase.Execute(
        "insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'T7','谈话记录',0,1,''),(2,'T8','函询',0,1,'')"));
    // Makes one trigger per kind of write, for example no_insert before insert on at01, each
    // aborting with a text the test can look for. They come after the rows above, since no_insert
    // would refuse those too.
    for (const char* event : {"insert", "update", "delete"}) {
        ASSERT_TRUE(m_app.m_adoDatabase.Execute(std::string("create trigger no_") + event + " before " + event +
                                                " on at01 begin select raise(abort,'暂不允许'); end"));
    }
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgArchiveFormat&>(dialog);
        const std::vector<std::string> stored{"1.谈话记录", "2.函询"};
        // rfind(step, 0) can match only at position 0, so the message must begin with the failed
        // step. The trigger's own text may stand anywhere after it.
        const auto told = [this](const char* step) {
            EXPECT_EQ(m_messages.Last().text.rfind(step, 0), 0u) << m_messages.Last().text;
            EXPECT_NE(m_messages.Last().text.find("暂不允许"), std::string::npos) << m_messages.Last().text;
        };
        QueueName("新表");
        dialog.OnCommand(1042);
        told("档案名称新建失败！");
        EXPECT_EQ(Names(d), stored);
        // The row is selected again before each command, so no step depends on what a refused
        // command does to the selection. Row 1 also has a row above it, which the move up needs.
        d.m_listNames.SelectRow(1);
        QueueName("改名");
        dialog.OnCommand(1034);
        told("档案名称修改失败！");
        EXPECT_EQ(Names(d), stored);
        d.m_listNames.SelectRow(1);
        dialog.OnCommand(1063);
        told("档案名称移动失败！");
        EXPECT_EQ(Names(d), stored);
        d.m_listNames.SelectRow(1);
        m_messages.QueueAnswer(ui::IDYES);
        dialog.OnCommand(1140);
        told("删除失败！");
        EXPECT_EQ(Names(d), stored);
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgArchiveFormat dialog(nullptr, m_app);
    dialog.DoModal();
    // Counts in the table itself, because a list that was merely not refreshed would look
    // unchanged too.
    EXPECT_EQ(Value("select count(*) from at01 where lx=1"), "2");
}

TEST_F(FormatAndAttachments, DeletingAFormNameKeptByManyArchivesRunsBehindTheWindowOnAWorker) {
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("delete from at01 where lx in (1,2,3,4)"));
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'T7','谈话记录',0,1,'')"));
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into ad02 (wid,rid,wjm,tid,lx) values ('W9','P1','谈话记录','T7',1)"));
    // Every archive of the form loses its form: a moment for a form that thousands of persons keep.
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "update ad02 set tid");
    // The rows above were written directly to the database. From here the application's requests
    // pass through the wrapper, which delays those containing the given text, here the update that
    // detaches the archives.
    m_app.m_pDataAccess = &slow;
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgArchiveFormat&>(dialog);
        d.m_listNames.SelectRow(0);
        m_messages.QueueAnswer(ui::IDYES);
        {
            // The inner block limits the stall check to the delete command, so opening the dialog
            // and selecting the row are not measured.
            apptest::StallCheck stalls;
            dialog.OnCommand(1140);
            EXPECT_TRUE(stalls.NoStall());
        }
        EXPECT_TRUE(Names(d).empty());
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgArchiveFormat dialog(nullptr, m_app);
    dialog.DoModal();
    // The wrapper is local to this test while m_app belongs to the fixture, so the pointer must go
    // back before the wrapper is destroyed.
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(Value("select tid from ad02 where wid='W9'"), "");
}

// Every form-name command writes and reads its rows behind the window: on a busy disk each durable write waits.
TEST_F(FormatAndAttachments, FormNameCommandsOnASlowDiskRunBehindTheWindow) {
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("delete from at01 where lx in (1,2,3,4)"));
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'T7','谈话记录',0,1,'')"));
    // The filter is only the table name, so reads that refill the list are slowed along with the
    // writes.
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "at01");
    m_app.m_pDataAccess = &slow;
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgArchiveFormat&>(dialog);
        // Each command gets its own stall check, and the trace puts the command's name into a
        // failure, so a stall can be pinned to one command.
        const auto command = [&](const char* name, int id) {
            SCOPED_TRACE(name);
            apptest::StallCheck stalls;
            dialog.OnCommand(id);
            EXPECT_TRUE(stalls.NoStall());
        };
        QueueName("函询");
        command("新建", 1042);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1.谈话记录", "2.函询"}));
        d.m_listNames.SelectRow(1);
        QueueName("函询记录");
        command("修改", 1034);
        d.m_listNames.SelectRow(1);
        command("上移", 1063);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1.函询记录", "2.谈话记录"}));
        // Moving down needs no new selection because the move up left the moved name selected in
        // row 0. It returns to row 1 and the order is as before.
        command("下移", 1066);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1.谈话记录", "2.函询记录"}));
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgArchiveFormat dialog(nullptr, m_app);
    dialog.DoModal();
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    // A command that failed would have shown a message, so an empty record means that all four
    // went through.
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
}

TEST_F(FormatAndAttachments, UploadNeedsAFileAndEnterOnlyBreaksTheRemark) {
    const std::string file = m_dir.File("说明.doc");
    std::filesystem::copy_file(kFixtures + "word.doc", file);
    // The answer waits in the queue until the browse command asks for a file. Until then the path
    // stays empty, which lets the script try OK without a file.
    m_files.QueueAnswer(ui::FileChoice{file, 1});
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgUploadAttachment&>(dialog);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        dialog.GetDlgItem(IDC_FILE_PATH)->setFocus();
        // Enter in the path field must not act as the default button, so the dialog has to be
        // still running. The same key sent to the remark below becomes the line break between 第一行
        // and 第二行.
        QApplication::sendEvent(dialog.GetDlgItem(IDC_FILE_PATH), &enter);
        EXPECT_TRUE(dialog.IsRunningModal());
        auto* remark = dialog.GetDlgItemAs<QPlainTextEdit>(IDC_REMARK);
        remark->setFocus();
        remark->insertPlainText("第一行");
        QApplication::sendEvent(remark, &enter);
        remark->insertPlainText("第二行");
        EXPECT_TRUE(dialog.IsRunningModal());
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "请先选择要上传的文件！");
        // The type is chosen before browsing because it decides the filter of the file dialog:
        // Word gives *.doc;*.docx, as the recorded request shows.
        ClickBox(dialog, IDC_TYPE_WORD);
        EXPECT_EQ(d.m_boxes.m_nType, FileTypeBoxes::Word);
        dialog.OnCommand(IDC_BROWSE);
        // Another type keeps the chosen file.
        ClickBox(dialog, IDC_TYPE_PDF);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_PATH), file);
        d.m_date.SetText("2024-02-03");
        SaveScreen(dialog, "archives/upload-attachment");
        dialog.OnCommand(ui::IDOK);
    });
    ArchiveCellDialogs cells;
    const auto choice = cells.UploadAttachment();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, file);
    EXPECT_EQ(choice->remark, "第一行\n第二行");
    EXPECT_EQ(choice->date, "2024-02-03");
    // One request in all: changing the type to PDF afterwards neither asks for a file again nor
    // drops the one chosen.
    ASSERT_EQ(m_files.Requests().size(), 1u);
    EXPECT_EQ(m_files.Requests()[0].filter, "Word文件 (*.doc;*.docx)|*.doc;*.docx||");
    EXPECT_EQ(m_files.Requests()[0].title, "请选择一个上传文件");
}

TEST_F(FormatAndAttachments, RemovingOldFilesHappensAtOnceAndSurvivesCancel) {
    int removed = 0;
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        // Fills the number first, so that its being emptied by the removal can be seen.
        dialog.SetDlgItemText(1156, "文号");
        dialog.OnCommand(1003);
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(m_messages.Last().text, "成功删除原有文件！");
        EXPECT_EQ(dialog.GetDlgItemText(1156), "");
        SaveScreen(dialog, "archives/add-attachment");
        dialog.OnCommand(ui::IDCANCEL);
    });
    ArchiveCellDialogs cells;
    // Cancel yields no choice but does not take the removal back. The callback ran inside command
    // 1003, and the count of 1 after closing shows it was not run a second time.
    EXPECT_FALSE(cells.AddAttachment([&removed] { ++removed; }));
    EXPECT_EQ(removed, 1);
    // OK without a file only changes the number.
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        dialog.SetDlgItemText(1156, "新文号");
        dialog.OnCommand(ui::IDOK);
    });
    // An empty callback is enough here because the script never presses the remove button.
    const auto choice = cells.AddAttachment({});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->documentNumber, "新文号");
    EXPECT_EQ(choice->path, "");
}

TEST_F(FormatAndAttachments, AttachmentViewersShowAPendingFileWithoutTheDatabase) {
    // Without data access the viewer has no database to read from, so showing the page proves that
    // a pending file is opened straight from its path. That is also why no temporary copy is
    // expected.
    m_app.m_pDataAccess = nullptr;
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgPdfViewer&>(dialog);
        ASSERT_NE(d.Viewer(), nullptr);
        EXPECT_EQ(d.Viewer()->PageCount(), 1);
        EXPECT_FALSE(d.Viewer()->IsStatusBarShown());
        EXPECT_TRUE(d.TemporaryCopy().empty());
        dialog.OnCommand(IDC_VIEWER_SMALL_CLOSE);
    });
    ArchiveCellDialogs cells;
    cells.OpenPdfViewer("", kFixtures + "word.pdf");
    ASSERT_EQ(m_dialogs.Runs().size(), 1u);
    EXPECT_EQ(m_dialogs.Runs()[0].result, ui::IDCANCEL);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(FormatAndAttachments, StoredAttachmentsAreReadIntoReadOnlyCopiesThatGoOnClose) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The condition 1=0 matches no row and yields an empty recordset with the table's columns,
    // ready for AddNew. Name and bytes are then set as values, so the quote in the name and the
    // binary content need no SQL escaping.
    ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select * from ad03 where 1=0", rs));
    EXPECT_TRUE(rs->AddNew());
    EXPECT_TRUE(rs->PutCollect("ID", ado::Variant(std::string("A1"))));
    EXPECT_TRUE(rs->PutCollect("WJM", ado::Variant(std::string("谈话'记录.doc"))));
    const std::string bytes = archivetest::ReadAll(kFixtures + "word.doc");
    EXPECT_TRUE(rs->PutCollect("SJ", ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
    ASSERT_TRUE(rs->Update());
    rs->Close();

    // Lives outside the script so that the path is still known after the viewer has closed, when
    // the copy must be gone.
    std::string copy;
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgOfficeViewer&>(dialog);
        EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
        copy = d.TemporaryCopy();
        EXPECT_EQ(std::filesystem::path(copy).extension(), ".doc");
        EXPECT_EQ(archivetest::ReadAll(copy), bytes);
        struct stat info {};
        ::stat(copy.c_str(), &info);
        // The mask drops the file type bits and leaves the permissions: 0400 lets the owner read
        // and nobody write.
        EXPECT_EQ(info.st_mode & 0777, 0400u);
        ASSERT_NE(d.Viewer(), nullptr);
        EXPECT_TRUE(d.Viewer()->IsOpen());
        // isVisibleTo asks whether the button would show if the viewer were shown, so the result
        // does not depend on the window being on screen.
        EXPECT_FALSE(d.Viewer()->EditButton()->isVisibleTo(d.Viewer()));
        dialog.OnCommand(IDC_VIEWER_CLOSE);
    });
    ArchiveCellDialogs cells(m_app);
    cells.OpenOfficeViewer("A1", "");
    EXPECT_FALSE(copy.empty());
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A missing row: the message with its cause, and the viewer closes by itself.
    m_dialogs.QueueScript([](ui::Dialog&) {});
    cells.OpenPdfViewer("NOSUCH", "");
    EXPECT_EQ(m_messages.Last().text, "读取附件失败！\r\n错误原因：附件已不在数据库中");

    // A working folder without room: the cause and the attachment's name, and no copy left behind.
    const std::string working = std::filesystem::path(copy).parent_path().string();
    // Answers false for paths that begin with the working folder, so writing the copy there fails
    // for lack of room while other paths are unaffected. The seam stays in force to the end of the
    // test.
    const sys::FileWriteSeam full([](const std::string&) {},
                                  [&](const std::string& path) { return path.rfind(working, 0) != 0; });
    // Drops the message about the missing row, so that the count below covers this opening alone.
    m_messages.Clear();
    m_dialogs.QueueScript([](ui::Dialog&) {});
    cells.OpenOfficeViewer("A1", "");
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    const std::string& text = m_messages.Last().text;
    EXPECT_EQ(text.rfind("读取附件失败！\r\n错误原因：", 0), 0u) << text;
    EXPECT_NE(text.find("空间"), std::string::npos) << text;
    EXPECT_NE(text.find("谈话'记录.doc"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_empty(working)) << working;
}

// An attachment that cannot be shown is named as the clerk stored it, never by the working copy it is read into,
// in the Word/Excel and in the PDF viewer alike; a file not stored yet by its own name.
TEST_F(FormatAndAttachments, AnAttachmentThatCannotBeShownIsNamedByItsStoredName) {
    // The same damaged bytes are stored under a .doc and a .pdf name, so that both viewers fail
    // and have to name the attachment.
    const std::string damaged = archivetest::ReadAll(kFixtures + "damaged.doc");
    for (const auto& [id, name] : {std::pair{"W1", "谈话记录.doc"}, std::pair{"P1", "会议纪要.pdf"}}) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select * from ad03 where 1=0", rs));
        EXPECT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("ID", ado::Variant(std::string(id))));
        EXPECT_TRUE(rs->PutCollect("WJM", ado::Variant(std::string(name))));
        EXPECT_TRUE(rs->PutCollect("SJ", ado::Variant(ado::Bytes(damaged.begin(), damaged.end()))));
        ASSERT_TRUE(rs->Update());
    }
    // Each case sets either fileId, for a stored attachment, or pending, for a file on disk. The
    // headline is the start of the expected message and also selects the viewer to open.
    struct Case {
        const char* fileId;
        std::string pending;
        const char* headline;
        const char* name;
    };
    const Case cases[] = {
        {"W1", "", office::OfficeViewer::kConversionFailed, "谈话记录.doc"},
        {"P1", "", pdf::PdfViewer::kOpenFailed, "会议纪要.pdf"},
        {"", kFixtures + "damaged.doc", office::OfficeViewer::kConversionFailed, "damaged.doc"},
    };
    ArchiveCellDialogs cells(m_app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        std::string copy;
        m_dialogs.QueueScript([&](ui::Dialog& dialog) {
            // Taken before closing, while the dialog can still say which file it was showing. The
            // cast to the common base serves both viewers.
            copy = dynamic_cast<CDlgAttachmentViewer&>(dialog).ShownFile();
            dialog.OnCommand(IDC_VIEWER_CLOSE);
        });
        if (std::string(c.headline) == pdf::PdfViewer::kOpenFailed) {
            cells.OpenPdfViewer(c.fileId, c.pending);
        } else {
            cells.OpenOfficeViewer(c.fileId, c.pending);
        }
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        const std::string& text = m_messages.Last().text;
        // The message must start with headline, line break, name, line break, so the name has a
        // line to itself, with no path before it.
        EXPECT_EQ(text.rfind(std::string(c.headline) + "\r\n" + c.name + "\r\n", 0), 0u) << text;
        ASSERT_FALSE(copy.empty());
        // Only a stored attachment is read into a working copy whose name must stay hidden. A
        // pending file is rightly named by its own file name.
        if (c.pending.empty()) {
            EXPECT_EQ(text.find(std::filesystem::path(copy).stem().string()), std::string::npos) << text;
        }
    }
}

} // namespace
