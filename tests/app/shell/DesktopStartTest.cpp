/*
 * Runs the start-up with the real DesktopStartupServices instead of the fixture's double. The
 * first test stages a database and VELM.ini, logs in through the real login dialog, opens the
 * folder browser and closes the main window. The second hands the services a StartupExtensions
 * table and checks that each call reaches its entry. Scripts queued in DialogSeam and a timer play
 * the user, because modal dialogs block the test's own code.
 */
#include "ShellTestSupport.h"

#include "app/DesktopStartupServices.h"
#include "app/login/CDlgLogin.h"
#include "app/login/LoginTemplates.h"
#include "platform/ui/DialogSeam.h"

#include "common/file/CFuncFile.h"
#include "common/file/FolderBrowser.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// The program's own services on a folder of the test: the staged database and VELM.ini, real dialogs.
class TestDesktopServices : public shell::DesktopStartupServices {
public:
    // Both arguments of the base stay empty: this start needs no parts from the extension table.
    // The folders and the settings file come from the test, so the user's own are left alone.
    TestDesktopServices(std::string folder, const std::string& settingsFile, std::string temp)
        : shell::DesktopStartupServices({}, {}), m_folder(std::move(folder)), m_settings(settingsFile),
          m_temp(std::move(temp)) {}
    std::string ProgramFolder() override { return m_folder; }
    sys::SettingsStore& Settings() override { return m_settings; }
    std::string TempFolder() override { return m_temp; }
    // A program already running on the same machine must not stop the test's start.
    bool AcquireSingleInstance(CVELMApp&) override { return true; }
    std::unique_ptr<gdi::ResourceModule> LoadResourceModule(const std::string&, std::string& error) override {
        // Loaded from the build's program folder whatever name is asked for, because the test's
        // folder receives only the database and VELM.ini.
        return resources::LoadDrapnel(VELM_PROGRAM_DIR, error);
    }
    // What killed programs left lies in the user's own folders, not the test's.
    void RemoveLeftovers() override {}

private:
    std::string m_folder;
    sys::SettingsStore m_settings;
    std::string m_temp;
};

} // namespace

using DesktopStart = ShellTest;

TEST_F(DesktopStart, TheInitialAdministratorLogsInOnTheStagedDatabase) {
    // A copy, so that what the start and the login write does not reach the staged original.
    std::filesystem::copy_file(std::filesystem::path(VELM_PROGRAM_DIR) / "data" / "TORVANData.db",
                               P("program/data/TORVANData.db"));
    std::filesystem::copy_file(std::filesystem::path(VELM_PROGRAM_DIR) / "VELM.ini", P("program/VELM.ini"));
    TestDesktopServices services(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
    m_app->SetServices(&services);

    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    bool registered = false;
    seam.QueueScript([&](ui::Dialog& dialog) {
        // Compared while the dialog is open. The pointer is set only for that time and is checked
        // to be null again after the start.
        registered = m_app->m_pDlgLogin == &dialog;
        auto* password = dialog.GetDlgItemAs<QLineEdit>(IDC_LOGIN_PASSWORD);
        password->setFocus();
        password->setText(QString::fromUtf8(schema::kAdminInitialPassword));
        // Return in the password field submits the login, as a user would do it; no button is
        // clicked.
        QTest::keyClick(password, Qt::Key_Return);
    });
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;
    // The start prepared the desktop: Qt's own dialogs speak Chinese, and "浏览..." opens the folder browser.
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    bool browserShown = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // The browser is turned away as soon as it is the active modal window. Only its appearance
        // matters here, not a chosen folder.
        if (auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            user.stop();
            browserShown = true;
            browser->reject();
        }
    });
    user.start();
    std::string folder = P("program");
    // Does not return until the timer has rejected the browser.
    CFuncFile::BrowseForFolder(folder, nullptr, "浏览");
    // If no browser came up the timer is still running, so it is stopped here as well.
    user.stop();
    EXPECT_TRUE(browserShown);
    // The presenter and the translators belong to the whole process. This fixture is the plain
    // ShellTest, so the test removes them itself.
    SetFolderBrowserPresenter(nullptr);
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        delete translator;
    }
    EXPECT_TRUE(registered);
    EXPECT_EQ(m_app->m_pDlgLogin, nullptr);
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
    EXPECT_TRUE(m_app->HasRight(1));
    EXPECT_EQ(m_app->m_pDataAccess, &m_app->m_adoDatabase);
    EXPECT_EQ(m_app->m_adoDatabase.QueryValue("select count(*) from as01"), "1");

    QWidget* frame = nullptr;
    // The frame is looked up among the visible top-level windows by its title, since the services
    // created it and the test holds no pointer to it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "VELM") {
            frame = w;
        }
    }
    ASSERT_NE(frame, nullptr);
    // The window goes first, then ExitInstance, which closes the database and clears the pointers
    // the window could still be using.
    frame->close();
    m_app->ExitInstance();
    // services is a local of this test, while m_app belongs to the fixture. The fixture's own
    // services are put back before the local one goes out of scope.
    m_app->SetServices(m_services.get());
}

TEST_F(DesktopStart, TheLaterSubsystemsPartsComeFromTheTableTheStartUpIsHanded) {
    // An empty table: the start-up's own answers, no socket client and the settings cancelled.
    shell::DesktopStartupServices bare({}, {});
    EXPECT_EQ(bare.RunServerConfig(*m_app), ui::IDCANCEL);
    EXPECT_EQ(bare.CreateSocketClient(*m_app), nullptr);
    bare.DestroySocketClient(*m_app);

    std::vector<std::string> asked;
    // Stays owned by the test: it lives on the stack, so the services may use the pointer but not
    // delete it.
    QWidget window;
    shell::StartupExtensions table;
    // Each entry notes its name in asked, so one list records both that it was called and when.
    table.createMainWindow = [&](CVELMApp&, const std::string& documentFile) -> QWidget* {
        asked.push_back("main window " + documentFile);
        return &window;
    };
    table.runArchiveWindow = [&](CVELMApp&) { asked.push_back("offline archive"); };
    table.runDbSettings = [&](CVELMApp&) {
        asked.push_back("database settings");
        return ui::IDOK;
    };
    table.runServerConfig = [&](CVELMApp&) {
        asked.push_back("server address");
        return ui::IDOK;
    };
    table.createSocketClient = [&](CVELMApp& app) {
        asked.push_back("socket client");
        return app.m_pDataAccess;
    };
    table.destroySocketClient = [&](CVELMApp&) { asked.push_back("socket client ended"); };
    shell::DesktopStartupServices services({}, std::move(table));
    EXPECT_EQ(services.RunDbSettings(*m_app), ui::IDOK);
    EXPECT_EQ(services.RunServerConfig(*m_app), ui::IDOK);
    EXPECT_EQ(services.CreateSocketClient(*m_app), m_app->m_pDataAccess);
    services.DestroySocketClient(*m_app);
    services.RunArchiveWindow(*m_app);
    EXPECT_TRUE(services.CreateMainWindow(*m_app, "a.vdoc"));
    // The list follows the order of the calls above, not the order in which the table was filled.
    // The last entry also shows that the document name reaches the main window unchanged.
    EXPECT_EQ(asked, (std::vector<std::string>{"database settings", "server address", "socket client",
                                               "socket client ended", "offline archive", "main window a.vdoc"}));
}
