#pragma once

#include "../shell/ShellTestSupport.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/MainWindowFactory.h"
#include "app/login/CDlgLogin.h"
#include "app/login/LoginTemplates.h"
#include "app/shell/WindowServices.h"
#include "app/wiring/ProgramWiring.h"
#include "platform/ui/DialogSeam.h"
#include "tests/ScopedEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <optional>
#include <vector>

// Start-up services whose login is the real login window, typed into by the test, and whose main window
// is the program's.
class MainWindowServices : public FakeStartupServices {
public:
    using FakeStartupServices::FakeStartupServices;

    int RunLogin(CVELMApp& app) override {
        ++logins;
        ui::DialogSeam seam;
        seam.QueueScript([this](ui::Dialog& dialog) {
            auto& login = static_cast<CDlgLogin&>(dialog);
            login.GetDlgItemAs<QLineEdit>(IDC_LOGIN_USER)->setText(QString::fromStdString(user));
            login.GetDlgItemAs<QLineEdit>(IDC_LOGIN_PASSWORD)->setText(QString::fromStdString(password));
            const gdi::Rect r = login.LoginAreaRect();
            QTest::mouseClick(&login, Qt::LeftButton, Qt::NoModifier,
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        });
        CDlgLogin login(nullptr, app);
        app.m_pDlgLogin = &login;
        const int result = login.DoModal();
        app.m_pDlgLogin = nullptr;
        return result;
    }

    bool CreateMainWindow(CVELMApp& app, const std::string& documentFile) override {
        ++mainWindows;
        window = ::CreateMainWindow(app, dialogs, documentFile);
        return window != nullptr;
    }

    // What the later subsystems bring to the main window: each test puts in what it drives.
    WindowDialogs dialogs;

    std::string user = "admin";
    std::string password = "1";
    QWidget* window = nullptr;
};

// A program folder with a database of a few units and persons, started through the real start-up.
class MainWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_app->SetServices(nullptr);
        m_services = std::make_unique<MainWindowServices>(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        m_app->SetServices(m_services.get());
        WriteLocalAccessIni();
        MakeProgramDatabase();
        // The program's own wiring of its windows.
        WireWindows(*m_app, Dialogs(), m_archiveHooks);
    }

    void TearDown() override {
        // Every main window the test made goes with it, also one the application no longer names (the network
        // mode's end lets go of it): left open, it would answer the next test's events from this test's dialogs.
        std::vector<QPointer<CMainFrame>> frames;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* frame = dynamic_cast<CMainFrame*>(widget)) {
                frames.emplace_back(frame);
            }
        }
        for (const QPointer<CMainFrame>& frame : frames) {
            delete frame.data();
        }
        ShellTest::TearDown();
    }

    MainWindowServices& Services() { return static_cast<MainWindowServices&>(*m_services); }
    // The main window's dialogs, as the program fills them at its start.
    WindowDialogs& Dialogs() { return Services().dialogs; }
    // The archive window's hooks, as the program fills them at its start.
    ArchiveWindowHooks m_archiveHooks;
    CMainFrame* Frame() const { return m_app ? dynamic_cast<CMainFrame*>(m_app->m_pWindows) : nullptr; }
    CDlgMenu* TreePanel() const { return Frame() != nullptr ? Frame()->Tree() : nullptr; }

    // Rows of the program database before the start.
    void Seed(const std::vector<std::string>& statements) {
        CAdoDatabase db;
        ASSERT_TRUE(Run(db, P("program/data/TORVANData.db"), statements)) << db.m_strError;
    }

    static std::string Unit(const std::string& id, const std::string& name, const std::string& parent, int xh) {
        return "insert into AD01 (ID,MC,PID,LX,XH) values ('" + id + "','" + name + "','" + parent + "',0," +
               std::to_string(xh) + ")";
    }
    static std::string Person(const std::string& id, const std::string& name, const std::string& parent, int xh,
                              const std::string& state = "在职", const std::string& post = "") {
        return "insert into AD01 (ID,MC,PID,LX,XH,ZT,ZWRQ,DW,ZW) values ('" + id + "','" + name + "','" + parent +
               "',1," + std::to_string(xh) + ",'" + state + "','" + post + "','市纪委','科员')";
    }
    static std::string Warning(const std::string& wid, const std::string& rid, int level, int kind) {
        return "insert into AD02 (WID,WCRC,RID,ZT,YJID,BJXX,LX) values ('" + wid + "','','" + rid + "'," +
               std::to_string(level) + "," + std::to_string(kind) + ",'',0)";
    }

    // A left click on the item of the tree, as a user makes it.
    static void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
};

// Points the program's runtime folder and its cache folder (the private copies of data files) at folders of
// the test for the life of the object.
class TestPrivateFolders {
public:
    TestPrivateFolders(const std::string& runtime, const std::string& cache)
        : m_runtime("XDG_RUNTIME_DIR", Made(runtime)), m_cache("XDG_CACHE_HOME", cache) {}

private:
    static std::string Made(const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        return folder;
    }

    ScopedEnv m_runtime;
    ScopedEnv m_cache;
};
