/*
 * Supplies the fixture and fakes that let a test run a whole application start without real
 * dialogs, a server or a shared program folder. A test sets answers on the fake services, calls
 * InitInstance, then reads back the counters and arguments the fake recorded. The fixture makes
 * one folder per test, with helpers that write the enciphered VELM.ini and create the database in
 * it. SetServices has to precede InitInstance, and the fake has to outlive the application's use
 * of it, since ExitInstance still runs in TearDown. A small timer object notes which wait window
 * was on screen.
 */
#pragma once

#include "../AppTestSupport.h"
#include "app/dialogs/CDlgWait.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupServices.h"
#include "common/codec/CBase64Codec.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Start-up services that record what the start-up asked and answer as each test sets them. The
// database and the data-file cipher are the real ones on files of the test's own folder.
class FakeStartupServices : public shell::StartupServices {
public:
    struct ConnectCall {
        int kind;
        std::string source;
        std::string catalog;
        std::string user;
        std::string password;
    };

    FakeStartupServices(std::string programFolder, const std::string& settingsFile, std::string tempFolder)
        : programFolder(std::move(programFolder)), settings(settingsFile), tempFolder(std::move(tempFolder)) {}

    std::string ProgramFolder() override { return programFolder; }
    sys::SettingsStore& Settings() override { return settings; }
    std::vector<std::string> Arguments() override { return arguments; }
    bool AcquireSingleInstance(CVELMApp&) override {
        ++instanceRequests;
        return !anotherInstanceRuns;
    }
    void ReleaseSingleInstance() override { ++instanceReleases; }
    std::string TempFolder() override { return tempFolder; }
    // Asked as an offline file's private copy is made: held as the copy is on a busy disk.
    std::string DataFileCopyFolder() override {
        Hold("offline copy");
        return copyFolder;
    }
    void RemoveLeftovers() override {
        ++leftoverSweeps;
        Hold("leftovers");
    }
    // The folder argument is ignored: the module comes from VELM_PROGRAM_DIR, as the fixture puts
    // none into the test's program folder. Failure is a null pointer with a text in error.
    std::unique_ptr<gdi::ResourceModule> LoadResourceModule(const std::string&, std::string& error) override {
        ++resourceLoads;
        Hold("resources");
        if (!resourceModuleThere) {
            error = "missing";
            return nullptr;
        }
        return resources::LoadDrapnel(VELM_PROGRAM_DIR, error);
    }
    std::string DoDecryptDataFile(const std::string& path, const std::string& password) override {
        decrypted.push_back(path);
        Hold("decrypt");
        return Encrypt_FileDecrypt(path, password);
    }
    // The attempt is recorded first, then delayed, then perhaps refused, so refused attempts count
    // in connects too. connectFailures is used up one per call: with 1, the first call returns
    // false without touching db and a second one would connect.
    bool DoConnectDatabase(CAdoDatabase& db, int kind, const std::string& source, const std::string& catalog,
                           const std::string& user, const std::string& password) override {
        connects.push_back({kind, source, catalog, user, password});
        Hold("connect");
        if (connectFailures > 0) {
            --connectFailures;
            return false;
        }
        const bool connected = db.Connect(kind == kDbSqlServer ? kDbAccessOdbc : kind,
                                          kind == kDbSqlServer ? sqlServerStandIn : source, catalog, user, password);
        // After a failed connection no statement runs, because !connected already satisfies the
        // expectation. A failing statement fails the test but leaves the returned result as it
        // was.
        for (const std::string& statement : afterConnect) {
            EXPECT_TRUE(!connected || db.Execute(statement)) << db.m_strError;
        }
        return connected;
    }
    std::string DoUpgradeSchema(CVELMApp& app) override {
        ++upgrades;
        Hold("upgrade");
        // Noted during the call, since the state after the start would not tell whether the
        // database was already open when the upgrade began.
        upgradedOpenDatabase = app.m_adoDatabase.IsOpen();
        return upgradeErrors;
    }
    int RunLogin(CVELMApp& app) override {
        ++logins;
        dataAccessAtLogin = app.m_pDataAccess;
        return loginAnswer;
    }
    int RunDbSettings(CVELMApp& app) override {
        ++dbSettingsRuns;
        // This connects the application's database directly, so the attempt neither appears in
        // connects nor uses up connectFailures.
        if (dbSettingsAnswer == ui::IDOK) {
            // The program looks at the database itself after the dialog, as after the real one.
            (void)app.m_adoDatabase.Connect(kDbAccessOdbc, sqlServerStandIn, "", "", "");
        }
        return dbSettingsAnswer;
    }
    int RunServerConfig(CVELMApp& app) override {
        ++serverConfigRuns;
        app.m_strSocketIP = "10.1.2.3";
        return ui::IDOK;
    }
    int RunOfflinePassword(CVELMApp&) override {
        ++offlinePasswordRuns;
        return offlinePasswordAnswer;
    }
    void RunArchiveWindow(CVELMApp& app) override {
        ++archiveWindowRuns;
        if (onArchiveWindow) {
            onArchiveWindow(app);
        }
    }
    // Hands out the test's own object, which stays the test's to destroy; that is why
    // DestroySocketClient just counts. The default null stands for a channel that could not be
    // made.
    CDataAccess* CreateSocketClient(CVELMApp&) override {
        ++socketClientRuns;
        return socketChannel;
    }
    void DestroySocketClient(CVELMApp&) override { ++socketClientDestroys; }
    bool CreateMainWindow(CVELMApp&, const std::string& documentFile) override {
        ++mainWindows;
        openedDocument = documentFile;
        return mainWindowAnswer;
    }
    void RaiseRunningWindow(CVELMApp&) override { ++raises; }

    // The members down to onArchiveWindow are answers, to be set before InitInstance; those after
    // them are records that the fake fills in.
    std::string programFolder;
    sys::SettingsStore settings;
    std::string tempFolder;
    std::string copyFolder;
    std::vector<std::string> arguments;
    bool anotherInstanceRuns = false;
    bool resourceModuleThere = true;
    int connectFailures = 0;
    // How long the steps that read the disk or ask a server take, by name: "leftovers", "resources", "decrypt",
    // "connect" (the server's answer), "upgrade", "offline copy". A busy disk or server.
    std::map<std::string, std::chrono::milliseconds> slowSteps;
    std::vector<std::string> afterConnect; // run on the connection just made (a read-only one, say)
    std::string sqlServerStandIn;          // a SQLite file that stands in for the server
    std::string upgradeErrors;
    int loginAnswer = ui::IDOK;
    // Cancel is the default, so a refused server connection ends the start unless a test asks for
    // IDOK.
    int dbSettingsAnswer = ui::IDCANCEL;
    int offlinePasswordAnswer = ui::IDOK;
    CDataAccess* socketChannel = nullptr;
    bool mainWindowAnswer = true;
    std::function<void(CVELMApp&)> onArchiveWindow;

    int instanceRequests = 0;
    int instanceReleases = 0;
    int leftoverSweeps = 0;
    int resourceLoads = 0;
    std::vector<std::string> decrypted;
    std::vector<ConnectCall> connects;
    int upgrades = 0;
    bool upgradedOpenDatabase = false;
    int logins = 0;
    CDataAccess* dataAccessAtLogin = nullptr;
    int dbSettingsRuns = 0;
    int serverConfigRuns = 0;
    int offlinePasswordRuns = 0;
    int archiveWindowRuns = 0;
    int socketClientRuns = 0;
    int socketClientDestroys = 0;
    int mainWindows = 0;
    std::string openedDocument;
    int raises = 0;

private:
    // Sleeps on the calling thread, so a step that runs on the window thread stalls its event
    // loop. A name without an entry returns at once, also when it is misspelt. The map is read
    // without a lock and has to be filled before the start.
    void Hold(const std::string& step) const {
        if (const auto slow = slowSteps.find(step); slow != slowSteps.end()) {
            std::this_thread::sleep_for(slow->second);
        }
    }
};

// The text of the last wait window that showed while the object lives, looked for in every event loop that runs.
class WaitWindowLook {
public:
    // The lambda captures this; the connection ends with m_timer, which is its sender and a member
    // of the same object.
    WaitWindowLook() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* wait = dynamic_cast<CDlgWait*>(window); wait != nullptr && wait->isVisible()) {
                    m_text = wait->m_strMessage;
                }
            }
        });
        // A window visible for less than 20 ms may go unseen. The text is kept after the window
        // closes, so it can be read once the start is over.
        m_timer.start(20);
    }
    const std::string& Text() const { return m_text; }

private:
    QTimer m_timer;
    std::string m_text;
};

// A program folder with its database, a settings file and a temporary folder per test.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        crypto::SetEncryptLibraryFolder(VELM_PROGRAM_DIR);
        // Process id and test name together keep test processes that run at once out of each
        // other's folders.
        m_root =
            std::filesystem::temp_directory_path() / ("velm_shell_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        // Only program/data is made here. The folder tmp is left out, so the start has to create
        // it and a test can put a file in its place.
        std::filesystem::create_directories(m_root / "program" / "data");
        m_services = std::make_unique<FakeStartupServices>(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        m_services->copyFolder = P("cache/DataFiles/");
        m_app = std::make_unique<CVELMApp>();
        m_app->SetServices(m_services.get());
    }

    void TearDown() override {
        // The application is closed and destroyed while the services still exist, and the files go
        // last. ExitInstance also runs here for tests that have already called it.
        m_app->ExitInstance();
        m_app.reset();
        crypto::SetEncryptLibraryFolder("");
        std::error_code error;
        // Gives the owner's rights on the root back in case a test removed them; the error code
        // keeps clean-up from throwing.
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
        std::filesystem::remove_all(m_root, error);
    }

    std::string P(const std::string& relative) const { return (m_root / relative).string(); }

    static std::string Key() { return crypto::BuiltInSecret(crypto::Secret::TextKey); }

    // A VELM.ini value as the installer writes it: enciphered, Base64 with the 64th character given.
    static std::string Deployed(const std::string& value, char alphabetEnd = CBase64Codec::kUnderscoreEnd) {
        std::string text = BlowfishEncryptText(value, Key());
        // Whichever alphabet the cipher text came in, it leaves in the one asked for: for '_' each
        // '/' is replaced, for '/' each '_'.
        const char other = alphabetEnd == '_' ? '/' : '_';
        std::replace(text.begin(), text.end(), other, alphabetEnd);
        return text;
    }

    void WriteIni(const std::vector<std::pair<std::string, std::string>>& values,
                  char alphabetEnd = CBase64Codec::kUnderscoreEnd) const {
        // Opening truncates the file, so one call has to carry the complete set of values. Binary
        // mode writes the \r\n as given.
        std::ofstream ini(P("program/VELM.ini"), std::ios::binary);
        ini << "[Settings]\r\n";
        for (const auto& [key, value] : values) {
            ini << key << "=" << Deployed(value, alphabetEnd) << "\r\n";
        }
    }

    void WriteLocalAccessIni(const std::string& appType = "0") const {
        WriteIni(
            {{"AppType", appType}, {"DbType", "Access"}, {"DbAccessType", "DbConnector"}, {"AppUser", "AdminUser"}});
    }

    static std::string Cipher(const std::string& password) { return Encrypt_TextEncrypt(password, Key()).value_or(""); }

    // The empty system database at the path ("admin" with the password "1").
    static void MakeDatabase(const std::string& path) {
        std::string error;
        // ASSERT_TRUE leaves just this function; the calling test carries on after a failure.
        ASSERT_TRUE(schema::CreateEmptyDatabase(path, Cipher(schema::kAdminInitialPassword), error)) << error;
    }

    void MakeProgramDatabase() const { MakeDatabase(P("program/data/TORVANData.db")); }

    static bool Run(CAdoDatabase& db, const std::string& path, const std::vector<std::string>& statements) {
        if (!db.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword))) {
            return false;
        }
        const bool ok = db.ExecuteBatch(statements);
        // Closed after a failed batch too, so that the file is not still held when the application
        // opens it.
        db.Close();
        return ok;
    }

    static std::string ReadFile(const std::string& path) {
        // A file that cannot be opened reads as an empty string, just like an empty file.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_root;
    std::unique_ptr<FakeStartupServices> m_services;
    // Declared after the services, so it is destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<CVELMApp> m_app;
};
