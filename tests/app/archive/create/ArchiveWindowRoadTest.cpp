#include "../window/ArchiveWindowTestSupport.h"
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/create/CDlgCFQK.h"
#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/page/PenaltyDialogs.h"
#include "app/archive/viewers/ArchiveWindowViewer.h"
#include "platform/office/DocumentConverter.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/ui/FileDialog.h"

#include <QDir>

namespace {

const std::string kFixtures = VELM_FIXTURES_DIR "/archives/";

// New archives made by the dialogs, then shown and stored by the archive window itself.
class NewArchivesInTheWindow : public archivewindowtest::ArchiveWindowTest {
protected:
    void SetUp() override {
        ArchiveWindowTest::SetUp();
        QDir().mkpath(QStringLiteral(VELM_SCREENS_DIR "/archives"));
        office::SetConverterProgram(kFixtures + "fake-soffice.sh");
        office::OfficeViewer::SetCacheFolder(m_dir.File("pdf-cache"));
        RegisterArchiveDialogs(m_app);
    }
    void TearDown() override {
        PenaltyDialogHooks() = {};
        office::SetConverterProgram({});
        office::OfficeViewer::SetCacheFolder({});
        ArchiveWindowTest::TearDown();
    }
    // Shows the new archive in the window, checks its viewer and stores it; the stored row.
    std::vector<std::string> ShowAndStore(int kind, const std::string& screen) {
        auto window = OpenWindow();
        EXPECT_EQ(window->DisplayedKind(), kind);
        auto* viewer = dynamic_cast<ArchiveWindowViewer*>(window->Viewer());
        EXPECT_NE(viewer, nullptr);
        if (viewer == nullptr) {
            return {};
        }
        EXPECT_TRUE(viewer->Widget()->isVisible());
        SaveScreen(*window, "archives/" + screen);
        window->OnSave();
        std::vector<std::string> row;
        m_app.m_adoDatabase.QueryFirstRow(
            "select LX,WJM,ZDJH,NR from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'", row);
        window->CloseViewer();
        EXPECT_EQ(window->Viewer(), nullptr);
        return row;
    }
    ui::FileDialogSeam m_files;
};

TEST_F(NewArchivesInTheWindow, ExcelWordAndPdfArchivesAreShownInTheirViewerAndStored) {
    struct Kind {
        int kind;
        const char* file;
        const char* text;
        const char* screen;
    };
    const Kind kinds[] = {{kArchiveExcel, "sheet.xls", "姓名职务张三局长", "window-excel"},
                          {kArchiveWord, "word.doc", "廉政档案测试文档\n", "window-word"},
                          {kArchivePdf, "word.pdf", "", "window-pdf"}};
    for (const Kind& k : kinds) {
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'K" +
                                                std::to_string(k.kind) + "','谈话材料',0," + std::to_string(k.kind) +
                                                ",'')"));
        const std::string path = m_dir.File(k.file);
        std::filesystem::copy_file(kFixtures + k.file, path);
        m_files.QueueAnswer(ui::FileChoice{path, 1});
        m_dialogs.QueueScript([](ui::Dialog& dialog) {
            dynamic_cast<CDlgNewFileArchive&>(dialog).m_listForms.SetCurSel(0);
            dialog.OnCommand(IDC_BROWSE);
            dialog.OnCommand(ui::IDOK);
        });
        ASSERT_EQ(MainWindowExt().runNewArchiveDialog(k.kind), ui::IDOK);
        const auto row = ShowAndStore(k.kind, k.screen);
        ASSERT_EQ(row.size(), 4u) << k.file;
        EXPECT_EQ(row[0], std::to_string(k.kind));
        EXPECT_EQ(row[1], "01.谈话材料");
        EXPECT_EQ(row[3], k.text);
    }
}

TEST_F(NewArchivesInTheWindow, TwoScannedPagesOpenAsTwoPagesAndAreStored) {
    ASSERT_TRUE(
        m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (1,'S1','纸质档案',0,1,'')"));
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        dialog.OnCommand(IDC_START_SCAN);
        dialog.OnCommand(IDC_START_SCAN);
        EXPECT_EQ(dynamic_cast<CDlgLRDR2&>(dialog).m_listPages.GetItemCount(), 2);
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_EQ(MainWindowExt().runNewArchiveDialog(kArchiveScan), ui::IDOK);
    auto window = OpenWindow();
    EXPECT_EQ(window->DisplayedKind(), kArchiveScan);
    EXPECT_EQ(window->Viewer(), nullptr);
    ASSERT_NE(window->FormView(), nullptr);
    EXPECT_EQ(window->FormView()->PageCount(), 2);
    SaveScreen(*window, "archives/window-scanned");
    window->OnSave();
    EXPECT_EQ(Value("select lx from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'"), "1");
    EXPECT_EQ(Value("select wjm from ad02 where wid='" + m_app.m_curArchive.m_strWID + "'"), "01.纸质档案");
}

TEST_F(NewArchivesInTheWindow, APenaltyRecordFromAPdfOpensInTheWindowAndKeepsItsText) {
    ASSERT_TRUE(static_cast<bool>(PenaltyDialogHooks().runNew));
    const std::string path = m_dir.File("处分决定.pdf");
    std::filesystem::copy_file(kFixtures + "word.pdf", path);
    m_files.QueueAnswer(ui::FileChoice{path, 1});
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgCFQK&>(dialog);
        d.SetFileType(FileTypeBoxes::Pdf);
        d.m_date.SetText("2022-01-05");
        dialog.SetDlgItemText(1150, "警告");
        dialog.OnCommand(IDC_BROWSE);
        dialog.OnCommand(IDC_DIRECT_SAVE);
    });
    ASSERT_TRUE(PenaltyDialogHooks().runNew());
    const auto row = ShowAndStore(kArchivePdf, "window-penalty-pdf");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], "4");
    EXPECT_EQ(row[1], "受处分情况");
    EXPECT_EQ(row[2], "2022-01-05|警告|||");
}

} // namespace
