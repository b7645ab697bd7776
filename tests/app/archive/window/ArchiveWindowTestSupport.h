#pragma once

#include "../../AppTestSupport.h"
#include "../../WindowServicesDouble.h"
#include "../../shell/ShellTestSupport.h"
#include "app/archive/page/CDlgArchiveHost.h"
#include "app/archive/page/CDlgGLZLView.h"
#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/archive/window/CDlgArchive.h"
#include "app/archive/window/CReportViewZHJS.h"
#include "app/controls/CCellEdit.h"
#include "app/forms/CReportView.h"
#include "app/shell/CVELMApp.h"
#include "common/db/CAdoDatabase.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayerCellItem.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/common/system/ProcessTestSupport.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace archivewindowtest {

// Puts the text into the current cell as typing would: into its editor too, which the save reads.
inline void TypeIntoCurrentCell(CReportView& view, const std::string& text) {
    view.CurrentCell()->m_text = text;
    for (CCellEdit* editor : {view.OneLineEditor(), view.MultiLineEditor()}) {
        if (editor != nullptr && editor->isVisible()) {
            editor->SetText(text);
        }
    }
}

// An application of its own on a private copy of the staged database with one person selected in a
// stand-in tree, its settings in a private file, and the program's own bitmaps.
class ArchiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        m_runtime.Use(m_dir.File("runtime"));

        std::error_code ec;
        std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", m_dir.File("db.db"), ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(m_app.m_adoDatabase.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
        ASSERT_TRUE(
            m_app.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XB,DW,ZW,CSRQ,ZT,XL) values "
                                        "('P1','张三','U1',1,'男','财政局','局长','1970-01-01','在职','本科')"));
        m_app.SetServices(&m_services);
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        m_app.m_strLoginUser = "admin";
        m_app.m_bEditable = 1;
        m_app.m_tagXTSZ.iJMXS = 7;
        ASSERT_TRUE(m_app.LoadTemplateCatalog(true));
        m_node.ID = "P1";
        m_node.PID = "U1";
        m_node.MC = "张三";
        m_node.LX = 1;
        m_node.DW = "财政局";
        m_node.ZW = "局长";
        m_node.ZT = "在职";
        m_windows.Select(&m_node);
        m_app.m_pWindows = &m_windows;
    }

    void TearDown() override {
        m_app.m_pWindows = nullptr;
        m_app.SetServices(nullptr);
        m_runtime.Restore();
    }

    // A stored main volume of the person, made through an off-screen form view; its WID.
    std::string StoreMainVolume(const std::string& text = "") {
        CReportView view(m_app, nullptr);
        view.resize(900, 700);
        view.OnInitialUpdate();
        CArchiveContext& c = m_app.m_curArchive;
        c.Clear();
        c.m_nKind = kArchiveForm;
        c.m_strRID = "P1";
        c.m_pOwnerNode = &m_node;
        c.m_strWJM = m_app.m_templateCatalog.m_arrMainVolume.at(0).strName;
        c.m_strQSRQ = "2024-03-01";
        EXPECT_TRUE(view.OpenArchive(true)) << view.LastError();
        if (!text.empty() && view.CurrentCell() != nullptr) {
            TypeIntoCurrentCell(view, text);
        }
        EXPECT_TRUE(view.OnSaveArchive()) << view.LastError();
        if (!text.empty()) {
            EXPECT_TRUE(
                m_app.m_adoDatabase.Execute("update ad02 set nr='" + text + "' where wid='" + c.m_strWID + "'"));
        }
        view.ResetView();
        return c.m_strWID;
    }

    void Record(const std::string& wid, const std::string& wjm, const std::string& more = "",
                const std::string& values = "") {
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into ad02 (wid,rid,wjm" + more + ") values ('" + wid +
                                                "','P1','" + wjm + "'" + values + ")"))
            << m_app.m_adoDatabase.m_strError;
    }
    std::string Value(const std::string& sql) { return m_app.m_adoDatabase.QueryValue(sql); }

    // Opens the archive window modeless on what the application names (a new scanned archive of the pages, a new
    // Word, Excel or PDF archive of the document).
    std::unique_ptr<CDlgArchive> OpenWindow(std::vector<std::string> scannedPages = {}, std::string documentFile = {}) {
        auto window = std::make_unique<CDlgArchive>(m_app, m_hooks, &m_windows, nullptr, std::move(scannedPages),
                                                    std::move(documentFile));
        EXPECT_TRUE(window->Create(nullptr));
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        return window;
    }

    struct QtFirst {
        QtFirst() { EnsureApp(); }
    } m_qtFirst;
    adotest::TempDir m_dir;
    PrivateRuntimeFolder m_runtime;
    FakeStartupServices m_services{VELM_PROGRAM_DIR, m_dir.File("settings.ini"), m_dir.File("temp")};
    CVELMApp m_app;
    OrgNode m_node;
    ui::MessageBoxSeam m_messages;
    ui::DialogSeam m_dialogs;
    // The main window around the window and the page, and what the program brings to the archive window.
    WindowServicesDouble m_windows;
    ArchiveWindowHooks m_hooks;
    int& m_evaluations = m_windows.warningEvaluations;
};

} // namespace archivewindowtest
