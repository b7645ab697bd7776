/*
 * Tests the scanned archive dialog from the pages, scanned or taken from a folder, to the stored
 * record. Scans run through the velm-scan helper with SANE's test backend, so they need no device.
 * A page list gives order, number and choice: checked rows are passed on in list order. OK hands
 * their paths over in m_scannedPages for OpenAndStore, while the direct save stores the record
 * from inside the dialog and moves on to the next form or person. The tests of failed saves check
 * that no row is left in ad02 or ad03.
 */
#include "ArchiveDialogsSupport.h"

#include "../../org/TreePanelSupport.h"
#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/create/PageList.h"
#include "app/forms/CReportView.h"
#include "platform/scan/Scanner.h"

#include <QApplication>

#include <algorithm>

namespace {

using archivetest::ArchiveDialogsTest;

// The staged scanning helper with only SANE's test backend.
class SaneTestBackend : public ::testing::Environment {
public:
    void SetUp() override {
        // The temporary stream closes at the end of the statement, so the list of backends is on
        // disk before a scan can read it. It names the test backend alone, which keeps real
        // devices out of the run.
        std::ofstream(m_dir.File("dll.conf")) << "test\n";
        ::setenv("SANE_CONFIG_DIR", m_dir.File("").c_str(), 1);
        scan::SetHelperProgram(std::string(VELM_PROGRAM_DIR) + "/velm-scan");
    }

private:
    // Held by the environment, so the configuration folder exists as long as the tests that scan
    // with it.
    adotest::TempDir m_dir;
};

// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it, so it must not be deleted here.
const auto* const g_sane = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

class ScanArchive : public ArchiveDialogsTest {
protected:
    void SetUp() override {
        ArchiveDialogsTest::SetUp();
        // The forms must be in the database before a dialog fills its list. Their numbers 1 and 2
        // give the order and the labels "01.纸质档案甲" and "02.纸质档案乙".
        AddFormName("S1", "纸质档案甲", kArchiveScan, 1);
        AddFormName("S2", "纸质档案乙", kArchiveScan, 2);
    }
    void TearDown() override {
        // Takes back the scanner options a test has set, even if it stopped early, so that a
        // forced read error cannot reach the next test.
        scan::SetExtraOptions({});
        ArchiveDialogsTest::TearDown();
    }
    static std::vector<std::string> Names(CDlgLRDR2& d) {
        std::vector<std::string> names;
        for (int r = 0; r < d.m_listPages.GetItemCount(); ++r) {
            // Joins the number column and the file name, as in "1:2.jpg", so that one comparison
            // covers both the order of the files and their numbering.
            names.push_back(d.m_listPages.GetItemText(r, 0) + ":" + d.m_listPages.GetItemText(r, 1));
        }
        return names;
    }
};

TEST_F(ScanArchive, ScannedPagesAreNumberedAndAFailedScanKeepsThePagesBeforeIt) {
    const std::string folder = pagelist::ScanFolder();
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        EXPECT_EQ(d.m_strCaption, "张三 － 新建扫描档案(JPG格式)...");
        // The first form is already selected here, so OK goes straight on to the check for pages.
        EXPECT_EQ(d.m_listForms.GetCurSel(), 0);
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "扫描档案成果列表里没有文件！");
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_START_SCAN);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1:1.jpg", "2:2.jpg"}));
        // Tells the test backend to report an I/O error while reading, which makes the third scan
        // start and then fail.
        scan::SetExtraOptions({{"read-return-value", "SANE_STATUS_IO_ERROR"}});
        dialog.OnCommand(IDC_START_SCAN);
        // Only the start is fixed; the reason after the line break comes from the scanner side.
        EXPECT_EQ(m_messages.Last().text.rfind("扫描仪设备开始扫描失败！\r\n", 0), 0u) << m_messages.Last().text;
        EXPECT_EQ(Names(d).size(), 2u);
        // The failed scan may leave no partial file. A leftover 3.jpg would also take the number
        // that the next good scan is expected to get.
        EXPECT_FALSE(std::filesystem::exists(folder + "3.jpg"));
        EXPECT_TRUE(d.m_btnStartScan.isEnabled());
        scan::SetExtraOptions({{"read-return-value", "Default"}});
        dialog.OnCommand(IDC_START_SCAN);
        EXPECT_EQ(Names(d).back(), "3:3.jpg");
        // Leave the last page out and put the second first.
        d.m_listPages.SetCheck(2, false);
        d.m_listPages.SetItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        dialog.OnCommand(IDC_MOVE_UP);
        // Moving up swaps the files but numbers the rows afresh: 2.jpg is now page 1 and 1.jpg
        // page 2. The files on disk keep their names.
        EXPECT_EQ(Names(d), (std::vector<std::string>{"1:2.jpg", "2:1.jpg", "3:3.jpg"}));
        SaveScreen(dialog, "archives/scan-archive");
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    EXPECT_EQ(m_scannedPages, (std::vector<std::string>{folder + "2.jpg", folder + "1.jpg"}));
    EXPECT_EQ(m_app.m_curArchive.m_strWJM, "01.纸质档案甲");
    EXPECT_EQ(m_app.m_curArchive.m_nKind, kArchiveScan);
    ASSERT_TRUE(OpenAndStore(m_scannedPages));
    EXPECT_EQ(m_view->PageCount(), 2);
    const auto row = Stored(m_app.m_curArchive.m_strWID);
    ASSERT_GE(row.size(), 7u);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "01.纸质档案甲");
    EXPECT_EQ(row[5], "S1");
}

TEST_F(ScanArchive, FolderPagesKeepTheirFullPathsAndAnExistingNumberIsSkipped) {
    std::filesystem::create_directories(m_dir.File("pages/sub"));
    MakeJpeg(m_dir.File("pages/a.jpg"), Qt::red);
    // A subfolder and an extension in capitals: both pages are listed below, so the search goes
    // into subfolders and ignores case.
    MakeJpeg(m_dir.File("pages/sub/b.JPG"), Qt::blue);
    m_folders.QueueAnswer(m_dir.File("pages"));
    const std::string folder = pagelist::ScanFolder();
    // Occupies the first number in the scan folder, so the next scan has to be saved as 2.jpg and
    // must not overwrite this file.
    MakeJpeg(folder + "1.jpg", Qt::green);
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        dialog.OnCommand(IDC_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_PATH), m_dir.File("pages") + "/");
        ASSERT_EQ(d.m_listPages.GetItemCount(), 2);
        EXPECT_TRUE(d.m_listPages.GetCheck(0));
        // Scanning after a folder empties the list and the folder.
        dialog.OnCommand(IDC_START_SCAN);
        // The two numbers are independent: the row number starts again at 1 after the list was
        // emptied, while the file number skips the existing 1.jpg.
        EXPECT_EQ(Names(d), std::vector<std::string>{"1:2.jpg"});
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_PATH), "");
        // This second browse is answered by the folder queued below the script; the script runs
        // only inside RunNewArchiveDialog, so that answer is in place by then.
        dialog.OnCommand(IDC_BROWSE);
        d.m_listPages.SetCheck(0, false);
        d.m_listPages.SetCheck(1, false);
        dialog.OnCommand(ui::IDOK);
        // Unchecking two rows is enough for this refusal, so the page scanned before has left the
        // list again when the folder was read.
        EXPECT_EQ(m_messages.Last().text, "扫描档案成果列表里需要至少选择一个文件！");
        d.m_listPages.SetCheck(1, true);
        dialog.OnCommand(ui::IDOK);
    });
    m_folders.QueueAnswer(m_dir.File("pages"));
    ASSERT_EQ(RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile), ui::IDOK);
    ASSERT_EQ(m_scannedPages.size(), 1u);
    // The page lies in the chosen folder or its subfolder, not in the scan folder, so the path
    // handed over must be complete for the file to be found.
    EXPECT_TRUE(std::filesystem::exists(m_scannedPages[0])) << m_scannedPages[0];
}

TEST_F(ScanArchive, ADirectSaveWhosePicturesAreRefusedStoresNothingAndSaysWhy) {
    // Lets the record itself be written but refuses its pictures. The trigger's text must turn up
    // as the reason in the message below.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger refuse_ad03 before insert on ad03 "
                                            "begin select raise(abort, '图象存不下'); end"));
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_DIRECT_SAVE);
        EXPECT_EQ(m_messages.Last().text, "'01.纸质档案甲' 档案保存失败！\r\n错误原因：图象存不下");
        EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
        // The pages and the form stay for another try.
        EXPECT_EQ(d.m_listPages.GetItemCount(), 2);
        EXPECT_EQ(d.m_listForms.GetCurSel(), 0);
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile);
    // SQLite's abort undoes only the refused statement, so a row already put into ad02 would
    // remain unless the save withdrew it as well.
    EXPECT_EQ(Value("select count(*) from ad02"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
}

TEST_F(ScanArchive, ADirectSaveWithAPageThatCannotBeReadStoresNothingAndNamesThePage) {
    std::filesystem::create_directories(m_dir.File("pages"));
    MakeJpeg(m_dir.File("pages/a.jpg"), Qt::red);
    // Has the extension of a picture but no picture data, so it is listed like a page and fails
    // only when it is read.
    std::ofstream(m_dir.File("pages/b.jpg")) << "not a picture";
    m_folders.QueueAnswer(m_dir.File("pages"));
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        dialog.OnCommand(IDC_BROWSE);
        ASSERT_EQ(d.m_listPages.GetItemCount(), 2);
        // The row is looked up, so the test does not depend on the order in which the folder is
        // listed.
        const int bad = d.m_listPages.GetItemText(0, 1) == "b.jpg" ? 0 : 1;
        dialog.OnCommand(IDC_DIRECT_SAVE);
        // The message counts pages from 1: if the bad file is in row 1, it speaks of 第2页, followed
        // by the full path.
        EXPECT_EQ(m_messages.Last().text, "'01.纸质档案甲' 档案保存失败！\r\n错误原因：第" + std::to_string(bad + 1) +
                                              "页图象读取失败：" + pagelist::PathOf(d.m_listPages, bad));
        EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
        // The pages and the form stay for another try.
        EXPECT_EQ(d.m_listPages.GetItemCount(), 2);
        EXPECT_EQ(d.m_listForms.GetCurSel(), 0);
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile);
    EXPECT_EQ(Value("select count(*) from ad02"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
}

TEST_F(ScanArchive, TheFormStoredIsTheOneTheListShowsThoughTheFormsChangedSinceItWasFilled) {
    // The direct save stores the record without a form view: none is made beside the test's own while it stores.
    const auto formViews = [] {
        // Counts the form views among all widgets of the application, including ones without a
        // parent or not shown.
        const QWidgetList widgets = QApplication::allWidgets();
        return std::count_if(widgets.begin(), widgets.end(),
                             [](QWidget* widget) { return dynamic_cast<CReportView*>(widget) != nullptr; });
    };
    const auto viewsBefore = formViews();
    // Starts at a value that fails the last check, so the test cannot pass if the hook below is
    // never called during the save.
    auto viewsWhileStoring = viewsBefore + 1;
    m_windows.onWarningEvaluation = [&] { viewsWhileStoring = formViews(); };
    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        d.m_listForms.SetCurSel(1);
        // Another clerk adds a form that sorts first.
        AddFormName("S0", "纸质档案零", kArchiveScan, 0);
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_DIRECT_SAVE);
        EXPECT_EQ(m_messages.Last().text, "'02.纸质档案乙' 档案保存成功！");
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile);
    // Label and form id must belong together: both come from the row as it was shown when the list
    // was filled.
    EXPECT_EQ(Row("select wjm,tid from ad02 where lx=1"), (std::vector<std::string>{"02.纸质档案乙", "S2"}));
    EXPECT_EQ(viewsWhileStoring, viewsBefore);
}

TEST_F(ScanArchive, DirectSaveMovesToTheNextFormThenToTheNextPerson) {
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XH) values ('U1','财政局','',0,1)"));
    // P1 gets number 1 and P2 number 2, so that there is a next person to move to after P1's last
    // form.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update AD01 set XH=1,ZT='在职' where ID='P1'"));
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XH,ZT) values "
                                            "('P2','李四','U1',1,2,'在职')"));
    // Declared before the tree, which uses it, so that it is destroyed after the tree.
    FakeTreeHost treeHost;
    CDlgMenu tree(m_app, treeHost);
    ASSERT_TRUE(tree.Create(nullptr));
    m_windows.tree = &tree;
    tree.SelectNodeById("P1");
    m_windows.selectedFrom = [&tree] { return tree.GetSelectedNode(); };
    // A reference, so that it shows the count after the dialog has run and not the value at this
    // point.
    const int& reloads = m_windows.archiveListReloads;
    ASSERT_NE(tree.GetSelectedNode(), nullptr);
    // The name is copied, because the selection moves on to another node during the script.
    const std::string first = tree.GetSelectedNode()->MC;

    m_dialogs.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        for (int form = 0; form < 2; ++form) {
            dialog.OnCommand(IDC_START_SCAN);
            dialog.OnCommand(IDC_DIRECT_SAVE);
            // The message names the form just stored: form 0 gives "01.纸质档案甲", form 1 gives
            // "02.纸质档案乙". The second pass chooses no form itself, so it relies on the dialog
            // having moved on.
            EXPECT_EQ(m_messages.Last().text,
                      "'0" + std::to_string(form + 1) + ".纸质档案" + (form == 0 ? "甲" : "乙") + "' 档案保存成功！");
            // The list must be empty after a save, or the next form would be stored with this
            // form's pages too.
            EXPECT_EQ(d.m_listPages.GetItemCount(), 0);
        }
        // After the last form: the next person, the first form again.
        EXPECT_NE(tree.GetSelectedNode()->MC, first);
        EXPECT_EQ(d.m_strCaption, tree.GetSelectedNode()->MC + " － 新建扫描档案(JPG格式)...");
        EXPECT_EQ(d.m_listForms.GetCurSel(), 0);
        dialog.OnCommand(IDC_START_SCAN);
        // A third save, now for the next person, shows that the record follows the tree's
        // selection and not the person the dialog was opened for.
        dialog.OnCommand(IDC_DIRECT_SAVE);
        EXPECT_TRUE(dialog.IsRunningModal());
        dialog.EndDialog(ui::IDCANCEL);
    });
    RunNewArchiveDialog(kArchiveScan, m_app, m_windows, m_scannedPages, m_documentFile);
    // At least one reload of the archive list for each of the three saves; more are allowed.
    EXPECT_GE(reloads, 3);
    EXPECT_EQ(Value("select count(*) from ad02 where lx=1 and rid='P1'"), "2");
    EXPECT_EQ(Value("select count(*) from ad02 where lx=1 and rid<>'P1'"), "1");
    // The tree is local to this test and is destroyed before TearDown, so the pointer and the
    // callback that refers to it are cleared first.
    m_windows.tree = nullptr;
    m_windows.selectedFrom = {};
}

} // namespace
