/*
 * Makes new archives through the program's own creation dialogs, then shows and saves them in the
 * real archive window and reads the stored rows back. A dialog hands its result over in
 * m_scannedPages or m_documentFile, OpenWindow takes it from there, and OnSave writes the row to
 * ad02 under the key kept in m_curArchive. Dialog scripts and file choices have to be queued
 * before the dialog is run, since they are used up while it is open. A script stands in for the
 * office program, so conversions behave the same on each machine. Besides the normal road, the
 * tests cover a damaged document, a working folder that cannot be made and a copy still held open.
 */
#include "../window/ArchiveWindowTestSupport.h"
#include "app/wiring/ProgramWiring.h"
#include "app/archive/create/CDlgCFQK.h"
#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/viewers/ArchiveWindowViewer.h"
#include "common/log/LogFile.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "platform/office/DocumentConverter.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/ui/FileDialog.h"

#include <QDir>

#include <fstream>

namespace {

const std::string kFixtures = VELM_FIXTURES_DIR "/archives/";

// New archives made by the dialogs, then shown and stored by the archive window itself.
class NewArchivesInTheWindow : public archivewindowtest::ArchiveWindowTest {
protected:
    // The converter program and the cache folder are settings of the whole process, so TearDown
    // has to clear them. WireWindows fills the dialog hooks, such as runNewArchiveDialog, that the
    // tests call.
    void SetUp() override {
        ArchiveWindowTest::SetUp();
        QDir().mkpath(QStringLiteral(VELM_SCREENS_DIR "/archives"));
        office::SetConverterProgram(kFixtures + "fake-soffice.sh");
        office::OfficeViewer::SetCacheFolder(m_dir.File("pdf-cache"));
        WireWindows(m_app, m_windows.dialogs, m_hooks);
    }
    void TearDown() override {
        office::SetConverterProgram({});
        office::OfficeViewer::SetCacheFolder({});
        ArchiveWindowTest::TearDown();
    }
    // Shows the new archive in the window, checks its viewer and stores it; the stored row.
    std::vector<std::string> ShowAndStore(int kind, const std::string& screen) {
        // Returns LX, WJM, ZDJH and NR in that order, or nothing if there is no viewer. It opens
        // m_documentFile, so a creation dialog has to have run before it. Scanned archives cannot
        // go through here, because they have no viewer.
        auto window = OpenWindow({}, m_documentFile);
        EXPECT_EQ(window->DisplayedKind(), kind);
        auto* viewer = dynamic_cast<ArchiveWindowViewer*>(window->Viewer());
        EXPECT_NE(viewer, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the null case is left by
        // hand before the pointer is used.
        if (viewer == nullptr) {
            return {};
        }
        EXPECT_TRUE(viewer->Widget()->isVisible());
        SaveScreen(*window, "archives/" + screen);
        window->OnSave();
        std::vector<std::string> row;
        // Read before the viewer is closed, with the key m_curArchive holds after the save.
        m_app.m_adoDatabase.QueryFirstRow(
            "select LX,WJM,ZDJH,NR from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'", row);
        window->CloseViewer();
        EXPECT_EQ(window->Viewer(), nullptr);
        return row;
    }
    // The new Word, Excel or PDF archive of the file, as the clerk makes it in its dialog.
    void NewFileArchive(int kind, const std::string& path) {
        // The file choice is used up by the browse command inside the script, so both are queued
        // before the dialog runs.
        m_files.QueueAnswer(ui::FileChoice{path, 1});
        m_dialogs.QueueScript([](ui::Dialog& dialog) {
            dynamic_cast<CDlgNewFileArchive&>(dialog).m_listForms.SetCurSel(0);
            dialog.OnCommand(IDC_BROWSE);
            dialog.OnCommand(ui::IDOK);
        });
        // A failed ASSERT leaves only this helper, not the test; callers therefore wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(m_windows.dialogs.runNewArchiveDialog(m_windows, kind, m_scannedPages, m_documentFile), ui::IDOK);
    }
    ui::FileDialogSeam m_files;
    // What the last creation dialog handed back: the page pictures or the document.
    std::vector<std::string> m_scannedPages;
    std::string m_documentFile;
};

TEST_F(NewArchivesInTheWindow, ExcelWordAndPdfArchivesAreShownInTheirViewerAndStored) {
    struct Kind {
        int kind;
        const char* file;
        const char* text;
        const char* screen;
    };
    // The text column is what the save is expected to put in NR. For the PDF that is empty, while
    // the sheet's and the document's words are found there.
    const Kind kinds[] = {{kArchiveExcel, "sheet.xls", "姓名职务张三局长", "window-excel"},
                          {kArchiveWord, "word.doc", "廉政档案测试文档\n", "window-word"},
                          {kArchivePdf, "word.pdf", "", "window-pdf"}};
    for (const Kind& k : kinds) {
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'K" +
                                                std::to_string(k.kind) + "','谈话材料',0," + std::to_string(k.kind) +
                                                ",'')"));
        const std::string path = m_dir.File(k.file);
        // The fixture is copied into the test's own folder, so the original is not the file being
        // worked on.
        std::filesystem::copy_file(kFixtures + k.file, path);
        m_files.QueueAnswer(ui::FileChoice{path, 1});
        m_dialogs.QueueScript([](ui::Dialog& dialog) {
            dynamic_cast<CDlgNewFileArchive&>(dialog).m_listForms.SetCurSel(0);
            dialog.OnCommand(IDC_BROWSE);
            dialog.OnCommand(ui::IDOK);
        });
        ASSERT_EQ(m_windows.dialogs.runNewArchiveDialog(m_windows, k.kind, m_scannedPages, m_documentFile), ui::IDOK);
        const auto row = ShowAndStore(k.kind, k.screen);
        ASSERT_EQ(row.size(), 4u) << k.file;
        EXPECT_EQ(row[0], std::to_string(k.kind));
        // The name is the form's name behind a number. It is 01 in all three rounds although
        // earlier rounds have already stored archives, so it is not a running count over the
        // kinds.
        EXPECT_EQ(row[1], "01.谈话材料");
        EXPECT_EQ(row[3], k.text);
    }
}

// A document the office program makes nothing of becomes an archive only when the clerk, told why in the archive's
// own name, asks for it; what the office program printed goes to the log. Stored, it is named again when opened.
TEST_F(NewArchivesInTheWindow, ADamagedDocumentBecomesAnArchiveOnlyWhenTheClerkAsks) {
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'K3','谈话材料',0,3,'')"));
    const std::string path = m_dir.File("damaged.doc");
    std::filesystem::copy_file(kFixtures + "damaged.doc", path);
    // The clock is fixed at an empty time, so the log's file name can be worked out again below
    // from the same value.
    const LogFileSeam log(m_dir.File("log/"), [] { return std::tm{}; });
    const std::string told = "'01.谈话材料' 文件已损坏或不是Word文档";
    // The refusal comes first, because it expects an empty table and the acceptance then expects
    // exactly one row.
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(NewFileArchive(kArchiveWord, path));
        // Messages from the creation dialog are dropped, so the first one shown afterwards is the
        // window's question.
        m_messages.Clear();
        m_messages.QueueAnswer(answer);
        auto window = OpenWindow({}, m_documentFile);
        QApplication::processEvents();
        ASSERT_FALSE(m_messages.Shown().empty());
        EXPECT_EQ(m_messages.Shown().front().text, told + "\r\n仍要将该文件存为档案吗？");
        // No is the default, so pressing Enter by habit does not store a damaged file.
        EXPECT_EQ(m_messages.Shown().front().DefaultButton(), ui::IDNO);
        // What the office program printed must not reach the clerk; the same output is looked for
        // in the log further down.
        for (const ui::ShownMessage& message : m_messages.Shown()) {
            EXPECT_EQ(message.text.find("Error"), std::string::npos) << message.text;
        }
        if (answer == ui::IDNO) {
            EXPECT_FALSE(window->ShowsArchive());
            EXPECT_FALSE(window->isVisible()) << "the window closes: there is nothing to show";
            EXPECT_EQ(Value("select count(*) from ad02"), "0");
        } else {
            EXPECT_TRUE(window->ShowsArchive());
            window->OnSave();
            // The save goes through but says that no text could be taken from the document; only
            // the start of the message is compared.
            EXPECT_EQ(m_messages.Last().text.rfind("'01.谈话材料' 档案已保存，但未能提取文档文字", 0), 0u)
                << m_messages.Last().text;
            EXPECT_EQ(Value("select count(*) from ad02"), "1");
            // Equal sizes show that the file was stored whole although it could not be converted.
            EXPECT_EQ(Value("select length(sj) from ad02"), std::to_string(std::filesystem::file_size(path)));
        }
        window->DestroyWindow();
    }
    // The log is written aside from the calling thread, so it has to be flushed before the file is
    // read.
    FlushLogFileAside();
    std::ifstream logged(LogFilePath(std::tm{}));
    const std::string lines((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("source file could not be loaded"), std::string::npos) << lines;

    // Opened again, it is named by the archive, not by its working copy.
    m_app.m_curArchive.Clear();
    // Only the key and the kind are set and the new-archive flag is cleared, so the window has to
    // load the document from the database.
    m_app.m_curArchive.m_strWID = Value("select wid from ad02");
    m_app.m_curArchive.m_nKind = kArchiveWord;
    m_app.m_bNewArchive = 0;
    m_messages.Clear();
    auto stored = OpenWindow();
    QApplication::processEvents();
    ASSERT_FALSE(m_messages.Shown().empty());
    // The whole message is compared: for a stored archive the damage is told without the question
    // whether to keep it.
    EXPECT_EQ(m_messages.Shown().front().text, told);
    EXPECT_FALSE(stored->ShowsArchive());
    stored->DestroyWindow();
}

// The viewer's own failures are told where they happen and reach the save's message: a working folder it cannot make
// opens nothing, and a copy the office program still holds is not stored.
TEST_F(NewArchivesInTheWindow, TheViewersFailuresAreToldWhereTheyHappen) {
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'K3','谈话材料',0,3,'')"));
    const std::string path = m_dir.File("word.doc");
    std::filesystem::copy_file(kFixtures + "word.doc", path);

    // The program's working folder cannot be made: a file stands where its private folder goes.
    const std::string instance = sys::InstanceFolder(sys::kProgramFolderName);
    // Guards the lines below: an empty name would make size() - 1 wrap around, and remove_all must
    // not be given a path made from it.
    ASSERT_FALSE(instance.empty());
    // The final separator is cut off first, since parent_path of /a/b/ is only /a/b, whereas
    // parent_path of /a/b is /a, the folder that has to be blocked.
    const std::string folder = std::filesystem::path(instance.substr(0, instance.size() - 1)).parent_path().string();
    std::filesystem::remove_all(folder);
    // A plain file under the folder's name makes creating the folder fail.
    std::ofstream(folder) << "in the way";
    ASSERT_NO_FATAL_FAILURE(NewFileArchive(kArchiveWord, path));
    m_messages.Clear();
    auto window = OpenWindow({}, m_documentFile);
    QApplication::processEvents();
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Shown().front().text, "'01.谈话材料' 程序的工作文件夹无法建立");
    EXPECT_FALSE(window->ShowsArchive());
    window->DestroyWindow();
    // The blocking file is taken away again, or the second half of this test and the tests after
    // it would have no working folder.
    std::filesystem::remove(folder);

    // The office program still holds the copy: the save says so and stores nothing.
    ASSERT_NO_FATAL_FAILURE(NewFileArchive(kArchiveWord, path));
    auto shown = OpenWindow({}, m_documentFile);
    ASSERT_TRUE(shown->ShowsArchive());
    auto* viewer = dynamic_cast<ArchiveWindowViewer*>(shown->Viewer());
    ASSERT_NE(viewer, nullptr);
    const std::filesystem::path copy = viewer->Host().OfficeViewer()->WorkingCopy();
    // Imitates the lock file an office program keeps beside an open document: for a copy named
    // a.doc it is .~lock.a.doc#. Its presence alone is enough to make the save refuse.
    std::ofstream(copy.parent_path() / (".~lock." + copy.filename().string() + "#")) << "user";
    m_messages.Clear();
    shown->OnSave();
    EXPECT_EQ(m_messages.Last().text,
              "'01.谈话材料' 档案保存失败！\r\n错误原因：请先在办公软件中保存并关闭该文档，然后再保存档案！");
    // Neither half of the test may leave a row: the first never showed an archive, the second was
    // refused at the save.
    EXPECT_EQ(Value("select count(*) from ad02"), "0");
    shown->DestroyWindow();
}

TEST_F(NewArchivesInTheWindow, TwoScannedPagesOpenAsTwoPagesAndAreStored) {
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'S1','纸质档案',0,1,'')"));
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        // Each scan command adds one page, so two of them give the two list entries here and the
        // two page pictures handed back.
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_START_SCAN);
        EXPECT_EQ(dynamic_cast<CDlgLRDR2&>(dialog).m_listPages.GetItemCount(), 2);
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(m_windows.dialogs.runNewArchiveDialog(m_windows, kArchiveScan, m_scannedPages, m_documentFile), ui::IDOK);
    ASSERT_EQ(m_scannedPages.size(), 2u);
    auto window = OpenWindow(m_scannedPages);
    EXPECT_EQ(window->DisplayedKind(), kArchiveScan);
    // A scanned archive is shown by the form view and not by a viewer, so a null viewer is the
    // right result here.
    EXPECT_EQ(window->Viewer(), nullptr);
    ASSERT_NE(window->FormView(), nullptr);
    EXPECT_EQ(window->FormView()->PageCount(), 2);
    SaveScreen(*window, "archives/window-scanned");
    window->OnSave();
    EXPECT_EQ(Value("select lx from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'"), "1");
    EXPECT_EQ(Value("select wjm from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'"), "01.纸质档案");
}

TEST_F(NewArchivesInTheWindow, APenaltyRecordFromAPdfOpensInTheWindowAndKeepsItsText) {
    // Checks that the wiring has set the hook, since calling an empty std::function throws.
    ASSERT_TRUE(static_cast<bool>(m_windows.dialogs.runNewPenalty));
    const std::string path = m_dir.File("处分决定.pdf");
    // The PDF gets another name here, yet the archive is expected to carry the fixed penalty title
    // and not the file's name.
    std::filesystem::copy_file(kFixtures + "word.pdf", path);
    m_files.QueueAnswer(ui::FileChoice{path, 1});
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgCFQK&>(dialog);
        // The file type is chosen before the browse, and the file choice queued above is used up
        // by the browse.
        d.SetFileType(FileTypeBoxes::Pdf);
        d.m_date.SetText("2022-01-05");
        dialog.SetDlgItemText(1150, "警告");
        dialog.OnCommand(IDC_BROWSE);
        dialog.OnCommand(IDC_DIRECT_SAVE);
    });
    ASSERT_TRUE(m_windows.dialogs.runNewPenalty(m_windows, m_scannedPages, m_documentFile));
    // Only one of the two results is filled: a record made from a file hands back the document's
    // path and no pages.
    EXPECT_TRUE(m_scannedPages.empty());
    EXPECT_EQ(m_documentFile, path);
    const auto row = ShowAndStore(kArchivePdf, "window-penalty-pdf");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], "4");
    EXPECT_EQ(row[1], "受处分情况");
    // The date and the penalty typed in the dialog come first, joined by bars; fields left empty
    // keep their bars, so the positions stay fixed.
    EXPECT_EQ(row[2], "2022-01-05|警告|||");
}

} // namespace
