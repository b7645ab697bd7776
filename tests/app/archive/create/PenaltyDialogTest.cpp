/*
 * Tests making and correcting penalty records, which are archives whose five entries are joined
 * with "|" into one text, m_strZDJH. RunNewPenaltyRecord shows the dialog and then calls the
 * archive window hook; the fixture replaces that hook with one that keeps the pages or document
 * for OpenAndStore. RunEditPenaltyRecord takes the stored text and date and writes the changes to
 * the existing record. Both turn away a user without the right before a dialog opens.
 */
#include "ArchiveDialogsSupport.h"

#include "app/archive/create/CDlgCFQK.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "archive/newarchive/PenaltyRecord.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

using archivetest::ArchiveDialogsTest;
using archivetest::kFixtures;

// Ids of the text fields used more than once. Their values are the second, third and fifth parts
// of the joined text; field 1154 gives the fourth and the date the first.
constexpr int kSanction = 1150;
constexpr int kReason = 1152;
constexpr int kNumber = 1156;

class PenaltyRecords : public ArchiveDialogsTest {
protected:
    void SetUp() override {
        // The base class goes first, so that the hook assigned below is the one in force when a
        // test starts.
        ArchiveDialogsTest::SetUp();
        // The archive window a new record opens in keeps the pages or the document the dialog hands it.
        m_windows.dialogs.runArchiveWindow = [this](WindowServices&, std::vector<std::string> scannedPages,
                                                    std::string documentFile) {
            ++m_archiveWindows;
            // The arguments are moved into the members that the tests check and pass to
            // OpenAndStore, so the record is stored from exactly what the dialog delivered.
            m_scannedPages = std::move(scannedPages);
            m_documentFile = std::move(documentFile);
            return ui::IDOK;
        };
    }
    static void Choose(ui::Dialog& dialog, const char* item) {
        auto* choices = dialog.GetDlgItemAs<QComboBox>(1176);
        choices->setCurrentIndex(choices->findText(QString::fromUtf8(item)));
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted here by hand to make the dialog react.
        emit choices->activated(choices->currentIndex());
    }
    static void PressEnter(ui::Dialog& dialog, int id) {
        QWidget* field = dialog.GetDlgItem(id);
        // A widget gets the keyboard focus only in the active window, so the dialog is activated
        // before setFocus.
        QApplication::setActiveWindow(&dialog);
        field->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack and its effects can be checked on return.
        QApplication::sendEvent(field, &enter);
    }
    int m_archiveWindows = 0;
};

TEST_F(PenaltyRecords, ARecordFromAJpegFolderKeepsFiveFieldsInItsText) {
    std::filesystem::create_directories(m_dir.File("pages"));
    MakeJpeg(m_dir.File("pages/1.jpg"), Qt::red);
    MakeJpeg(m_dir.File("pages/2.jpg"), Qt::blue);
    m_folders.QueueAnswer(m_dir.File("pages"));
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgCFQK&>(dialog);
        EXPECT_EQ(d.m_strCaption, "新建处分情况");
        d.m_date.SetText("2023-06-30");
        Choose(dialog, "记过");
        Choose(dialog, "降级");
        // A second choice is added to the first with "、" and does not replace it.
        EXPECT_EQ(dialog.GetDlgItemText(kSanction), "记过、降级");
        // "|" separates the fields of the stored text, so one typed by the user has to become the
        // full-width "｜"; otherwise this record would split into six parts.
        dialog.SetDlgItemText(kReason, "违反|规定");
        dialog.SetDlgItemText(1154, "县纪委");
        dialog.SetDlgItemText(kNumber, "纪发〔2023〕1号");
        // Enter elsewhere moves on; Enter in the number saves.
        PressEnter(dialog, kReason);
        EXPECT_TRUE(dialog.IsRunningModal());
        EXPECT_FALSE(dialog.GetDlgItem(kReason)->hasFocus());
        // This refusal shows that Enter in the number field started a save, which then stopped
        // because no page was listed.
        PressEnter(dialog, kNumber);
        EXPECT_EQ(m_messages.Last().text, "扫描档案成果列表里没有文件！");
        dialog.OnCommand(IDC_BROWSE);
        ASSERT_EQ(d.m_listPages.GetItemCount(), 2);
        // Pages from a folder start unchecked here, so the save below finds two files but none
        // chosen and gives a different message.
        EXPECT_FALSE(d.m_listPages.GetCheck(0));
        SaveScreen(dialog, "archives/penalty-new");
        dialog.OnCommand(IDC_DIRECT_SAVE);
        EXPECT_EQ(m_messages.Last().text, "扫描档案成果列表里需要至少选择一个文件！");
        EXPECT_TRUE(dialog.IsRunningModal());
        // Row 1 is pages/2.jpg, which is why m_scannedPages holds that one path afterwards.
        d.m_listPages.SetCheck(1, true);
        PressEnter(dialog, kNumber);
    });
    ASSERT_EQ(RunNewPenaltyRecord(m_app, m_windows), ui::IDOK);
    const CArchiveContext& c = m_app.m_curArchive;
    EXPECT_EQ(c.m_nKind, kArchiveScan);
    EXPECT_EQ(c.m_strTID, newarchive::kPenaltyTemplateId);
    EXPECT_EQ(c.m_strWJM, "受处分情况");
    EXPECT_EQ(c.m_strQSRQ, "2023-06-30");
    EXPECT_EQ(c.m_strZDJH, "2023-06-30|记过、降级|违反｜规定|县纪委|纪发〔2023〕1号");
    // The two refused saves opened no archive window; only the one that passed the checks did.
    EXPECT_EQ(m_archiveWindows, 1);
    EXPECT_EQ(m_scannedPages, std::vector<std::string>{m_dir.File("pages/2.jpg")});
    ASSERT_TRUE(OpenAndStore(m_scannedPages));
    const std::string wid = c.m_strWID;
    auto row = Stored(wid);
    ASSERT_GE(row.size(), 6u);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "受处分情况");
    EXPECT_EQ(row[2], "2023-06-30");
    EXPECT_EQ(row[4], "2023-06-30|记过、降级|违反｜规定|县纪委|纪发〔2023〕1号");
    EXPECT_EQ(row[5], newarchive::kPenaltyTemplateId);

    // A correction changes the texts and the date only.
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetWindowText(), "修改处分情况");
        EXPECT_FALSE(dialog.GetDlgItem(IDC_PAGE_LIST)->isVisible());
        // The fields are filled by splitting the stored text: the fourth of its five parts is 县纪委.
        EXPECT_EQ(dialog.GetDlgItemText(1154), "县纪委");
        dialog.SetDlgItemText(kNumber, "新文号");
        SaveScreen(dialog, "archives/penalty-edit");
        dialog.OnCommand(IDC_DIRECT_SAVE);
    });
    ASSERT_EQ(RunEditPenaltyRecord(wid, row[4], row[2], m_app, m_windows), ui::IDOK);
    // Only the part after the last "|" has changed, and the full-width bar in the reason survives
    // being split and joined again.
    EXPECT_EQ(Stored(wid)[4], "2023-06-30|记过、降级|违反｜规定|县纪委|新文号");

    // A correction that fails shows why and keeps the dialog.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("drop table ad02"));
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        dialog.OnCommand(IDC_DIRECT_SAVE);
        // Only the start is compared, since the reason that follows is the database's own wording.
        EXPECT_EQ(m_messages.Last().text.rfind("处分情况保存失败！", 0), 0u);
        EXPECT_TRUE(dialog.IsRunningModal());
        dialog.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(RunEditPenaltyRecord(wid, row[4], row[2], m_app, m_windows), ui::IDCANCEL);
}

TEST_F(PenaltyRecords, ARecordFromAPdfFileNeedsTheFile) {
    const std::string file = m_dir.File("处分决定.pdf");
    std::filesystem::copy_file(kFixtures + "word.pdf", file);
    m_files.QueueAnswer(ui::FileChoice{file, 1});
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgCFQK&>(dialog);
        // The type is switched before browsing, so that the browse button asks for one file,
        // answered from m_files, and not for a folder.
        d.SetFileType(FileTypeBoxes::Pdf);
        dialog.OnCommand(IDC_DIRECT_SAVE);
        EXPECT_EQ(m_messages.Last().text, "请先选择档案文件！");
        dialog.OnCommand(IDC_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_PATH), file);
        dialog.OnCommand(IDC_DIRECT_SAVE);
    });
    ASSERT_EQ(RunNewPenaltyRecord(m_app, m_windows), ui::IDOK);
    ASSERT_EQ(m_files.Requests().size(), 1u);
    EXPECT_EQ(m_files.Requests()[0].filter, "PDF文件 (*.pdf)|*.pdf||");
    EXPECT_EQ(m_app.m_curArchive.m_nKind, kArchivePdf);
    EXPECT_EQ(m_documentFile, file);
    const std::string& text = m_app.m_curArchive.m_strZDJH;
    // The script fills in none of the text fields, yet the four separators of the five parts must
    // be there, or a later correction could not tell the parts apart.
    EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 4);
    EXPECT_EQ(m_archiveWindows, 1);
    EXPECT_TRUE(m_scannedPages.empty()) << "a PDF record has no page pictures";
    ASSERT_TRUE(OpenAndStore({}, m_documentFile));
    const auto row = Stored(m_app.m_curArchive.m_strWID);
    ASSERT_GE(row.size(), 6u);
    EXPECT_EQ(row[0], "4");
    EXPECT_EQ(StoredBytes(m_app.m_curArchive.m_strWID), archivetest::ReadAll(file));
}

TEST_F(PenaltyRecords, OnlyAdminMayMakeOrCorrectRecords) {
    // The checks go by the login name, so changing it is enough to lose both rights.
    m_app.m_strLoginUser = "clerk";
    EXPECT_EQ(RunNewPenaltyRecord(m_app, m_windows), ui::IDCANCEL);
    EXPECT_EQ(m_messages.Last().text, "该用户没有新建处分权限！");
    // "||||" is a well-formed text of five empty parts, so it is the user that is refused here and
    // not the record.
    EXPECT_EQ(RunEditPenaltyRecord("W", "||||", "", m_app, m_windows), ui::IDCANCEL);
    EXPECT_EQ(m_messages.Last().text, "该用户没有修改处分权限！");
    // The refusal comes before any dialog is run, so no script is queued.
    EXPECT_TRUE(m_dialogs.Runs().empty());
    EXPECT_EQ(m_archiveWindows, 0);
}

} // namespace
