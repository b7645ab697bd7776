/*
 * Runs the dialogs that start a new archive and checks both the context they fill in and the
 * record stored from it. The dialog tests queue the user's actions as a script first, because
 * RunNewArchiveDialog is modal and returns only once the dialog has ended. After OK the choice is
 * in m_app.m_curArchive, and a chosen file's path is in m_documentFile. OpenAndStore then opens
 * and stores that archive, and Stored reads its row back by m_strWID. The last test leaves the
 * dialogs out and works the viewer host directly.
 */
#include "ArchiveDialogsSupport.h"

#include "app/archive/create/CDlgNewArchive.h"
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "archive/newarchive/FormList.h"
#include "common/text/CFuncString.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"

#include <QComboBox>

namespace {

using archivetest::ArchiveDialogsTest;
using archivetest::kFixtures;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class NewArchiveDialogs : public ArchiveDialogsTest {};

TEST_F(NewArchiveDialogs, FormArchiveTakesOneListRowAndItsDateAndRemark) {
    std::string storedWid;
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgNewArchive&>(dialog);
        EXPECT_EQ(d.m_strCaption, "张三 － 新建廉政电子档案...");
        ASSERT_GT(d.m_listForms.GetCount(), 0);
        ASSERT_GT(d.m_listMain.GetCount(), 0);
        // A person without archives: only the empty year.
        EXPECT_EQ(d.m_comboYear.count(), 1);
        // OK without a selection must refuse and leave the dialog open, otherwise the rest of this
        // script would have no dialog to work on.
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "必须要选中一个档案才能进行此操作！");
        d.m_listForms.SetCurSel(0);
        // Both lists together hold one choice: selecting in the main list drops the selection just
        // made in the form list, so its index goes back to -1.
        d.m_listMain.SetCurSel(0);
        EXPECT_EQ(d.m_listForms.GetCurSel(), -1);
        // The refusal counts whole characters, not bytes or UTF-16 units: 备 is 1, 注 is 2 and the
        // emoji is 3, although it takes four bytes in UTF-8.
        dialog.SetDlgItemText(IDC_REMARK, "备注😀");
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "备注中的第3个字“😀”（U+1F600）无法保存，请修改！");
        // The apostrophe would end an SQL string literal if it were not escaped, so row[3] below
        // also shows that the remark reaches the table whole.
        dialog.SetDlgItemText(IDC_REMARK, "备注'一");
        SaveScreen(dialog, "archives/new-archive");
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(RunNewArchiveDialog(kArchiveForm, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    const CArchiveContext& c = m_app.m_curArchive;
    EXPECT_EQ(c.m_nKind, kArchiveForm);
    EXPECT_EQ(c.m_strRID, "P1");
    // Entry 0 of the catalog's main volumes is expected because the script left row 0 of the main
    // list as the last selection.
    EXPECT_EQ(c.m_strWJM, m_app.m_templateCatalog.m_arrMainVolume.at(0).strName);
    EXPECT_EQ(c.m_strBZ, "备注'一");
    // The script never touches the date field, so the start date is the dialog's own default,
    // today. A run across midnight could see two different days.
    EXPECT_EQ(c.m_strQSRQ, CFuncString::GetCurrentTimeString(false));
    EXPECT_EQ(m_app.m_bEditable, 1);
    ASSERT_TRUE(OpenAndStore());
    // Copied by value: c refers to m_curArchive, which the second dialog run below fills again,
    // while the last check still needs the first record's id.
    storedWid = c.m_strWID;
    const auto row = Stored(storedWid);
    // Guards the indexing below, where row[6] is the highest column read. Column 0 holds the
    // archive kind as text, "0" for a form archive.
    ASSERT_GE(row.size(), 7u);
    EXPECT_EQ(row[0], "0");
    EXPECT_EQ(row[1], c.m_strWJM);
    EXPECT_EQ(row[3], "备注'一");
    EXPECT_EQ(row[6], "P1");

    // The next main volume can take this year's values over.
    const std::string year = CFuncString::GetCurrentTimeString(false).substr(0, 4);
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgNewArchive&>(dialog);
        // The record stored above adds its year after the empty entry, so the count goes from 1 to
        // 2 and the year sits at index 1.
        ASSERT_EQ(d.m_comboYear.count(), 2);
        EXPECT_EQ(d.m_comboYear.itemText(1).toStdString(), year);
        d.m_comboYear.setCurrentIndex(1);
        d.m_listMain.SetCurSel(0);
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(RunNewArchiveDialog(kArchiveForm, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    // Choosing a year is turned into the id of that year's stored record, which is how the new
    // archive knows where to take its values from.
    EXPECT_EQ(m_app.m_curArchive.m_strSourceWid, storedWid);
}

TEST_F(NewArchiveDialogs, BlankFormNeedsNoPersonAndWritesNoDateOrRemark) {
    m_app.m_bBlankFormPrint = 1;
    // A leftover person id, set so that the empty m_strRID checked after the dialog proves it was
    // cleared and not merely never filled.
    m_app.m_curArchive.m_strRID = "stale";
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgNewArchive&>(dialog);
        EXPECT_EQ(d.m_strCaption, "打印空白表格");
        EXPECT_FALSE(dialog.GetDlgItem(IDC_CREATE_DATE)->isVisible());
        EXPECT_FALSE(dialog.GetDlgItem(1169)->isVisible());
        // With the date and remark hidden, the form list is stretched down to where the remark
        // field ends. The hidden field keeps its geometry and so can serve as the measure.
        EXPECT_EQ(d.m_listForms.geometry().bottom(), dialog.GetDlgItem(IDC_REMARK)->geometry().bottom());
        SaveScreen(dialog, "archives/blank-form");
        d.m_listForms.SetCurSel(1);
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(RunNewArchiveDialog(kArchiveForm, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    // A form chosen for blank printing opens read-only, while the ordinary path in the test above
    // leaves this flag at 1.
    EXPECT_EQ(m_app.m_bEditable, 0);
    EXPECT_EQ(m_app.m_curArchive.m_strRID, "");
    EXPECT_EQ(m_app.m_curArchive.m_strQSRQ, "");
    EXPECT_EQ(m_app.m_curArchive.m_strBZ, "");
    EXPECT_TRUE(m_app.m_curArchive.m_pOwnerNode == nullptr);
    // Back to the ordinary dialog, so that the cancel below is checked on the path that would
    // otherwise fill in a person's archive.
    m_app.m_bBlankFormPrint = 0;

    // Cancel changes nothing.
    m_app.m_curArchive.m_strWJM = "kept";
    m_dialogs.QueueAnswer(ui::IDCANCEL);
    EXPECT_EQ(RunNewArchiveDialog(kArchiveForm, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDCANCEL);
    EXPECT_EQ(m_app.m_curArchive.m_strWJM, "kept");
}

TEST_F(NewArchiveDialogs, AReportingClientSeesOnlyTheFormsItMayFillIn) {
    // A copy, not a reference: reloading the catalog below may replace the entries, and the name
    // is still compared afterwards.
    const TemplateEntry barred = m_app.m_templateCatalog.m_arrForms.at(0);
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update at01 set qx=1 where tid='" + barred.strId + "'"));
    m_app.m_bReportClient = 1;
    // The catalog is loaded again after the update, so that it carries the changed qx value before
    // the dialog fills its list.
    ASSERT_TRUE(m_app.LoadTemplateCatalog(true));
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgNewArchive&>(dialog);
        // The catalog still holds the barred form and the dialog leaves it out: with 10 forms in
        // the catalog, the list shows 9.
        EXPECT_EQ(d.m_listForms.GetCount(), static_cast<int>(m_app.m_templateCatalog.m_arrForms.size()) - 1);
        // The count alone would also fit if a wrong form had been dropped, so the names are
        // compared too.
        for (int row = 0; row < d.m_listForms.GetCount(); ++row) {
            EXPECT_NE(d.m_listForms.GetText(row), barred.strName);
        }
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchiveForm, m_app, m_windows, m_scannedPages, m_documentFile);
    m_app.m_bReportClient = 0;
}

// Excel, Word and PDF archives: the dialog, then the archive window's viewer shows and stores the file.
struct FileKind {
    int kind;
    // File name below kFixtures. The test copies it to its own folder and later compares the
    // stored bytes with that copy.
    const char* fixture;
    const char* title;
    const char* filter;
    // Text expected in column 7 of the stored row. It is empty for the PDF case, where no text is
    // stored.
    const char* fullText;
    // Base of the picture names. Its first three letters also name the test case, so they must
    // differ between the cases.
    const char* screen;
};

class FileArchives : public ArchiveDialogsTest, public ::testing::WithParamInterface<FileKind> {};

TEST_P(FileArchives, RefuseWithoutAFileThenStoreTheFileAndItsText) {
    const FileKind& k = GetParam();
    AddFormName("F1", "谈话材料", k.kind, 1);
    AddFormName("F2", "函询材料", k.kind, 2);
    // A form of another kind, which must not show up in the list: kind 2 gets a stray of kind 3,
    // the others get one of kind 2. The list then counts 2 forms, not 3.
    AddFormName("OTHER", "别的种类", k.kind == 2 ? 3 : 2, 1);
    const std::string file = m_dir.File(k.fixture);
    std::filesystem::copy_file(kFixtures + k.fixture, file);
    m_files.QueueAnswer(ui::FileChoice{file, 1});
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgNewFileArchive&>(dialog);
        ASSERT_EQ(d.m_listForms.GetCount(), 2);
        // The label is built from the form's number, padded to two digits, and its name: number 2
        // and 函询材料 give "02.函询材料". The same label later becomes m_strWJM.
        EXPECT_EQ(d.m_listForms.GetText(1), "02.函询材料");
        EXPECT_EQ(d.m_listForms.GetCurSel(), -1);
        d.m_listForms.SetCurSel(1);
        // A form is chosen but no file, so this reaches the file check and not the one for a
        // missing selection.
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "请先选择档案文件！");
        EXPECT_TRUE(dialog.IsRunningModal());
        dialog.OnCommand(IDC_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_PATH), file);
        SaveScreen(dialog, std::string("archives/") + k.screen + "-dialog");
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(RunNewArchiveDialog(k.kind, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    // One request in all: the refused OK did not open the file chooser by itself, only the browse
    // button did.
    ASSERT_EQ(m_files.Requests().size(), 1u);
    EXPECT_EQ(m_files.Requests()[0].title, k.title);
    EXPECT_EQ(m_files.Requests()[0].filter, k.filter);
    EXPECT_EQ(m_documentFile, file);
    EXPECT_TRUE(m_scannedPages.empty());
    EXPECT_EQ(m_app.m_curArchive.m_nKind, k.kind);
    EXPECT_EQ(m_app.m_curArchive.m_strWJM, "02.函询材料");

    ASSERT_TRUE(OpenAndStore({}, m_documentFile));
    ASSERT_NE(m_window->host.Viewer(), nullptr);
    SaveScreen(m_host, std::string("archives/") + k.screen);
    const auto row = Stored(m_app.m_curArchive.m_strWID);
    ASSERT_GE(row.size(), 8u);
    EXPECT_EQ(row[0], std::to_string(k.kind));
    EXPECT_EQ(row[1], "02.函询材料");
    EXPECT_EQ(row[5], "F2");
    EXPECT_EQ(row[7], k.fullText);
    // The document must be stored byte for byte, so the viewer that showed it in between may not
    // have rewritten it.
    EXPECT_EQ(StoredBytes(m_app.m_curArchive.m_strWID), archivetest::ReadAll(file));
}

// The generator cuts "excel-archive" to "exc", "word-archive" to "wor" and "pdf-archive" to "pdf".
// GoogleTest wants unique parameter names without hyphens, so a new case needs three fresh letters
// or digits at the start of its screen name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileArchives,
    ::testing::Values(FileKind{kArchiveExcel, "sheet.xls", "请选择一个Excel档案文件",
                               "Excel档案文件 (*.xls;*.xlsx)|*.xls;*.xlsx||", "姓名职务张三局长", "excel-archive"},
                      FileKind{kArchiveWord, "word.doc", "请选择一个Word档案文件",
                               "Word档案文件 (*.doc;*.docx)|*.doc;*.docx||", "廉政档案测试文档\n", "word-archive"},
                      FileKind{kArchivePdf, "word.pdf", "请选择一个PDF档案文件", "PDF档案文件 (*.pdf)|*.pdf||", "",
                               "pdf-archive"}),
    [](const auto& info) { return std::string(info.param.screen).substr(0, 3); });

TEST_F(NewArchiveDialogs, AnEmptyFormListSaysWhereFormsAreNamed) {
    for (const int kind : {kArchiveScan, kArchiveExcel, kArchiveWord, kArchivePdf}) {
        // Without this, Last() could still return the message of the kind before and hide a dialog
        // that says nothing.
        m_messages.Clear();
        m_dialogs.QueueScript([](ui::Dialog& dialog) {
            dialog.OnCommand(ui::IDOK);
            // The script ends the dialog only if OK has not already done so. If OK had accepted
            // the empty list, the result check below would fail.
            if (dialog.IsRunningModal()) {
                dialog.EndDialog(ui::IDCANCEL);
            }
        });
        EXPECT_EQ(RunNewArchiveDialog(kind, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDCANCEL) << kind;
        EXPECT_EQ(m_messages.Last().text, newarchive::kNoFormNamed) << kind;
    }
    AddFormName("F1", "谈话材料", kArchivePdf, 1);
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        dialog.OnCommand(ui::IDOK);
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchivePdf, m_app, m_windows, m_scannedPages, m_documentFile);
    EXPECT_EQ(m_messages.Last().text, "必须要选中一个档案才能进行此操作！") << "a list with forms asks for a choice";
}

TEST_F(NewArchiveDialogs, TheViewerHostKeepsOneViewerForTheKindShown) {
    ArchiveViewerHost& host = m_window->host;
    std::string error;
    ASSERT_TRUE(host.CreateViewerControl(kArchiveExcel));
    ASSERT_TRUE(host.InvokeViewer("Open", {kFixtures + "sheet.xls", "true"}, error)) << error;
    // Keeps the path of the viewer's working copy, since the switch to Word below closes the
    // document and must delete that file.
    const std::string firstCopy = host.OfficeViewer()->WorkingCopy();
    EXPECT_TRUE(std::filesystem::exists(firstCopy));
    ASSERT_TRUE(host.CreateViewerControl(kArchiveWord));
    EXPECT_FALSE(std::filesystem::exists(firstCopy));
    EXPECT_FALSE(host.OfficeViewer()->IsOpen());
    // Moving from an Office kind to PDF replaces the viewer, so OfficeViewer() gives null from
    // here on and PdfViewer() does not.
    ASSERT_TRUE(host.CreateViewerControl(kArchivePdf));
    EXPECT_EQ(host.OfficeViewer(), nullptr);
    ASSERT_NE(host.PdfViewer(), nullptr);
    EXPECT_FALSE(host.PdfViewer()->IsStatusBarShown());
    EXPECT_FALSE(host.PdfViewer()->IsBookmarkShown());
    EXPECT_FALSE(host.PdfViewer()->IsTitleBarShown());
    EXPECT_TRUE(host.InvokeViewer("OpenFile", {kFixtures + "word.pdf", ""}, error)) << error;
    // The PDF viewer has no Save. The call returns false and the reason, naming the command, comes
    // back in error.
    EXPECT_FALSE(host.InvokeViewer("Save", {m_dir.File("x.pdf"), "true"}, error));
    EXPECT_EQ(error, "文档查看器不能执行“Save”");
    // A form archive is shown without a document viewer: the call fails and also removes the PDF
    // viewer, so later commands report that there is none.
    EXPECT_FALSE(host.CreateViewerControl(kArchiveForm));
    EXPECT_EQ(host.Viewer(), nullptr);
    EXPECT_FALSE(host.InvokeViewer("OpenFile", {kFixtures + "word.pdf"}, error));
    EXPECT_EQ(error, "没有文档查看器");
    EXPECT_EQ(host.CreateByProgId("Some.Other.Control"), nullptr);
    // The refusals above reach the caller through return values and the error text; the host
    // itself shows no message box.
    EXPECT_TRUE(m_messages.Shown().empty());
}

} // namespace
