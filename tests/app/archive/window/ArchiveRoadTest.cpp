// The clerk's road in the whole main window: a person selected shows the archive page; a double click
// opens the record for reading; "修改" opens it for editing, the edit is saved and reads back on reopening;
// the home panel's search opens the window on its hits.
#include "../../mainwin/MainWindowTestSupport.h"

#include "app/archive/page/CDlgArchiveHost.h"
#include "app/archive/page/CDlgGLZLView.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/archive/window/ArchiveWindowTemplates.h"
#include "app/archive/window/CDlgArchive.h"
#include "app/archive/window/CReportViewZHJS.h"
#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/controls/CCellEdit.h"
#include "app/forms/CReportView.h"
#include "archive/search/SearchList.h"
#include "app/home/CDlgHome.h"
#include "app/home/HomeTemplates.h"
#include "app/org/CDlgMenu.h"
#include "app/view/CVELMView.h"
#include "forms/model/CObjLayerCellItem.h"

namespace {

// Adds to the main window fixture a staged database and a way to store a record. The test below
// runs its whole road in one body, so the scripts share state through the application and through
// m_tabs.
class ArchiveRoad : public MainWindowTest {
protected:
    void SetUp() override {
        // The base set-up runs first and the copy then replaces any database at that path. Without
        // overwrite_existing, copy_file throws when the target is already there, and the test
        // would fail before it begins.
        MainWindowTest::SetUp();
        // The staged system database, with the built-in templates the records are made from.
        std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", P("program/data/TORVANData.db"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The person's new main volume, stored as the new-archive road would.
    std::string StoreMainVolume(OrgNode* owner) {
        CReportView view(*m_app, nullptr);
        view.resize(900, 700);
        view.OnInitialUpdate();
        CArchiveContext& c = m_app->m_curArchive;
        // OpenArchive and OnSaveArchive are handed no record, so what they work on is set here in
        // the application's current archive. Clearing first drops fields left by an earlier
        // opening.
        c.Clear();
        c.m_strRID = owner->ID;
        c.m_pOwnerNode = owner;
        c.m_strWJM = m_app->m_templateCatalog.m_arrMainVolume.at(0).strName;
        c.m_strQSRQ = "2024-03-01";
        EXPECT_TRUE(view.OpenArchive(true)) << view.LastError();
        EXPECT_TRUE(view.OnSaveArchive()) << view.LastError();
        // Puts known text into nr after the save, with the later search word in it twice.
        EXPECT_TRUE(m_app->m_adoDatabase.Execute("update ad02 set nr='廉政档案 廉政' where wid='" + c.m_strWID + "'"));
        view.ResetView();
        return c.m_strWID;
    }

    // Number of Tabs the editing script needed to reach its cell. The rereading script sends the
    // same number, so both must start from a freshly opened window.
    int m_tabs = 0;
};

gdi::Point Centre(const gdi::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(ArchiveRoad, APersonsRecordIsReadEditedSavedAndReadAgain) {
    Seed({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1, "在职", "2001-03-01")});
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_TRUE(m_app->LoadTemplateCatalog(true));
    CMainFrame* frame = Frame();
    frame->showNormal();
    frame->resize(1280, 800);
    CDlgMenu* tree = TreePanel();
    tree->ExpandAll(nullptr, 1);
    ClickItem(tree->Tree(), tree->FindItemById("p1"));
    QApplication::processEvents();
    auto* host = dynamic_cast<CDlgArchiveHost*>(Frame()->View()->ArchivePanel());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Title(), "张三的档案列表");
    // The record is stored directly, after the page has already been shown for this person, so the
    // page must be reloaded before it can list it.
    const std::string wid = StoreMainVolume(tree->GetSelectedNode());
    host->ReloadForSelection();
    CDlgGLZLView* page = host->Page();
    page->repaint();
    ASSERT_EQ(page->Rows().archives.size(), 1u);
    SaveScreen(*frame, "archive/main-window-page");

    // Each script is queued before the click that opens the window. It runs while that click is
    // being handled and must close the window itself; the lines after the click then read what it
    // captured.
    ui::DialogSeam seam;
    // Starts false, so a script that never ran fails the check as well.
    bool readOnly = false;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& window = static_cast<CDlgArchive&>(d);
        readOnly = !window.GetDlgItem(IDC_ARCHIVE_SAVE)->isVisible() && window.FormView()->HasPages();
        window.OnCommand(IDC_ARCHIVE_CLOSE);
    });
    page->OnLButtonDblClk(Centre(page->Rows().archives[0].rcRow));
    EXPECT_TRUE(readOnly);

    seam.QueueScript([&](ui::Dialog& d) {
        auto& window = static_cast<CDlgArchive&>(d);
        ASSERT_NE(window.FormView()->CurrentCell(), nullptr);
        // The cell after the name, which the person's record does not fill.
        CReportView& form = *window.FormView();
        // Tabs at least once to leave the name cell, then stops at the first cell that shows an
        // editor, or after 20 Tabs. If the editor appears after the second Tab, m_tabs is 2 and
        // the reread sends two.
        do {
            form.HandleKey(Qt::Key_Tab, Qt::NoModifier);
            ++m_tabs;
        } while (m_tabs < 20 && !form.OneLineEditor()->isVisible() && !form.MultiLineEditor()->isVisible());
        // The text goes into both the cell and its visible editor, because the save reads the
        // editor too.
        form.CurrentCell()->m_text = "廉政建设与廉政教育";
        for (CCellEdit* editor : {form.OneLineEditor(), form.MultiLineEditor()}) {
            if (editor->isVisible()) {
                editor->SetText("廉政建设与廉政教育");
            }
        }
        // Raised explicitly, so the step does not depend on SetText marking the record. Saving
        // comes before closing; no answer is queued for a question about unsaved changes.
        m_app->m_bArchiveModified = 1;
        window.OnCommand(IDC_ARCHIVE_SAVE);
        window.OnCommand(IDC_ARCHIVE_CLOSE);
    });
    page->OnLButtonDown(Centre(page->Rows().archives[0].rcEdit));
    EXPECT_EQ(m_app->m_bArchiveModified, 0);

    std::string reread;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& window = static_cast<CDlgArchive&>(d);
        for (int i = 0; i < m_tabs; ++i) {
            window.FormView()->HandleKey(Qt::Key_Tab, Qt::NoModifier);
        }
        // With no current cell the text stays empty and the comparison below fails, instead of the
        // script reading through a null pointer.
        reread = window.FormView()->CurrentCell() != nullptr ? window.FormView()->CurrentCell()->m_text : "";
        window.OnCommand(IDC_ARCHIVE_CLOSE);
    });
    m_app->m_bEditable = 1;
    page->OnLButtonDown(Centre(page->Rows().archives[0].rcEdit));
    EXPECT_EQ(reread, "廉政建设与廉政教育");
    EXPECT_EQ(m_app->m_curArchive.m_strWID, wid);

    // The home panel's search opens the window on its hits.
    ClickItem(tree->Tree(), tree->FindItemById("u1"));
    CDlgHome* home = Frame()->View()->Home();
    ASSERT_TRUE(home->isVisible());
    std::size_t hits = 0;
    std::string first;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& window = static_cast<CDlgArchive&>(d);
        hits = window.ListView()->Results().size();
        first = hits > 0 ? window.ListView()->Results()[0].strHits : "";
        window.OnCommand(IDC_ARCHIVE_CLOSE);
    });
    home->SetDlgItemText(IDC_HOME_KEYWORD, "廉政");
    home->OnFullTextSearch();
    // The record has been saved again since nr was set, so the expected count comes from the text
    // as it is stored now. The query has no where clause and relies on this test's record being
    // the one it reads.
    const long expected = archive::CountHits(m_app->m_adoDatabase.QueryValue("select nr from ad02"), "廉政");
    EXPECT_GE(expected, 2);
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(first, std::to_string(expected));
    EXPECT_TRUE(m_app->m_strSearchKeyword.empty());
}

} // namespace
