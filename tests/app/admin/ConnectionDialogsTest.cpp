// The two connection settings dialogs and the menu command behind them.
#include "tests/app/AppTestSupport.h"
#include "../shell/ShellTestSupport.h"

#include "app/admin/AdminTemplates.h"
#include "app/admin/CDlgDbSettings.h"
#include "app/admin/CDlgServerConfig.h"
#include "app/admin/NetworkMode.h"
#include "app/work/LongWork.h"
#include "net/client/CDlgSocketClient.h"
#include "platform/ui/DialogSeam.h"
#include "tests/app/StallCheck.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

void SaveShot(QWidget& widget, const std::string& name) {
    SaveScreen(widget, "network/" + name);
}

// Sets the server address on the application alone and writes no setting, so an address found in
// the settings later was put there by the test or by the dialog.
class ConnectionDialogs : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_app->m_strSocketIP = "192.168.1.9";
        m_app->m_iSocketPort = 8001;
    }

    // Runs the dialog with the script and answers its result.
    template <class D>
    int Run(std::function<void(D&)> script) {
        // The script is queued before DoModal, which runs it. The cast holds because the dialog
        // made below is the only one run under this seam and has the same type D. Each call makes
        // a new dialog, so its fields are filled afresh from the current state. The script has to
        // close the dialog itself, with OnCommand or EndDialog.
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) { script(static_cast<D&>(d)); });
        D dialog(nullptr, *m_app);
        return dialog.DoModal();
    }
};

TEST_F(ConnectionDialogs, ServerAddressIsStoredOnOkOnlyAndOnlyWhenItIsAnAddress) {
    ui::MessageBoxSeam boxes;
    struct Case {
        const char* ip;
        const char* port;
        const char* message;
    } refused[] = {
        {"192.168.1.", "8001", CDlgServerConfig::kBadAddress}, {"", "8001", CDlgServerConfig::kBadAddress},
        {"300.1.1.1", "8001", CDlgServerConfig::kBadAddress},  {"10.0.0", "8001", CDlgServerConfig::kBadAddress},
        {"1.2.3.4.5", "8001", CDlgServerConfig::kBadAddress},  {"10.0.0.5", "80x", CDlgServerConfig::kBadPort},
        {"10.0.0.5", "0", CDlgServerConfig::kBadPort},         {"10.0.0.5", "65536", CDlgServerConfig::kBadPort},
    };
    for (const Case& c : refused) {
        const int result = Run<CDlgServerConfig>([&](CDlgServerConfig& d) {
            d.SetDlgItemText(IDC_SERVICE_IP, c.ip);
            d.SetDlgItemText(IDC_SERVICE_PORT, c.port);
            d.OnCommand(ui::IDOK);
            EXPECT_TRUE(d.isVisible()) << c.ip << ":" << c.port;
            EXPECT_EQ(boxes.Last().text, c.message);
            // A refused OK leaves the dialog running, so the script has to end it.
            d.EndDialog(ui::IDCANCEL);
        });
        EXPECT_EQ(result, ui::IDCANCEL);
    }
    EXPECT_EQ(m_app->m_strSocketIP, "192.168.1.9");
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strSocketIP"));

    const int result = Run<CDlgServerConfig>([](CDlgServerConfig& d) {
        EXPECT_EQ(d.m_strCaption, "网络服务器连接配置...");
        EXPECT_EQ(d.GetDlgItemText(IDC_SERVICE_IP), "192.168.1.9");
        EXPECT_EQ(d.GetDlgItemText(IDC_SERVICE_PORT), "8001");
        // A host name is accepted too; the rule of four numbers applies only to addresses written
        // in digits.
        d.SetDlgItemText(IDC_SERVICE_IP, "data-service.local");
        d.SetDlgItemText(IDC_SERVICE_PORT, "9000");
        SaveShot(d, "server_config");
        d.OnCommand(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_app->m_strSocketIP, "data-service.local");
    EXPECT_EQ(m_app->m_iSocketPort, 9000);
    EXPECT_EQ(m_services->settings.GetProfileString("Settings", "m_strSocketIP"), "data-service.local");
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_iSocketPort", 0), 9000);
}

TEST_F(ConnectionDialogs, OpenedWhileTheServiceCannotBeReachedItSaysWhy) {
    // Opens a new dialog on each call and answers the text of its note, or an empty string when
    // the note is hidden, so that each change of state below is judged by a fresh opening.
    auto note = [this] {
        std::string text;
        bool shown = false;
        Run<CDlgServerConfig>([&](CDlgServerConfig& d) {
            auto* label = d.GetDlgItemAs<QLabel>(IDC_SERVICE_NOTE);
            // ASSERT_NE returns from the function it stands in without a value, so it can stand in
            // this void script but not in the outer lambda, which returns a string.
            ASSERT_NE(label, nullptr);
            shown = label->isVisible();
            text = label->text().toStdString();
            if (shown) {
                SaveShot(d, "server_config_unreachable");
            }
            d.EndDialog(ui::IDCANCEL);
        });
        return shown ? text : std::string();
    };
    m_app->m_bSocketMode = 1;
    EXPECT_EQ(note(), "") << "no connection tried yet";
    CDlgSocketClient client({}, LongWork::Runner());
    m_app->m_pSocketClient = &client;
    // The first start tried the default address: the clerk never gave one, so no failure is told.
    EXPECT_EQ(note(), "") << "no address given yet";
    // The application already holds this same address. What changes is that the settings now have
    // an entry, which marks the address as given by the clerk and lets the failure be told.
    ASSERT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", "192.168.1.9"));
    EXPECT_NE(note().find("连接服务器“192.168.1.9:8001”失败"), std::string::npos) << note();
    m_app->m_strSocketIP = "300.1.1.1";
    EXPECT_NE(note().find("“300.1.1.1:8001”不是正确的服务器地址"), std::string::npos) << note();
    // The client is a local and is gone before the fixture is torn down; the application must not
    // keep a pointer to it.
    m_app->m_pSocketClient = nullptr;
}

TEST_F(ConnectionDialogs, DatabaseSettingsAreTriedOnTheirOwnConnectionAndCopiedOnOkOnly) {
    m_services->sqlServerStandIn = P("server.db");
    MakeDatabase(m_services->sqlServerStandIn);
    m_app->m_strServerName = ".";
    m_app->m_strDBUserName = "sa";
    ui::MessageBoxSeam boxes;

    // A failed and a passed test, then Cancel: nothing reaches the application or the settings.
    int result = Run<CDlgDbSettings>([&](CDlgDbSettings& d) {
        EXPECT_TRUE(d.GetDlgItemAs<QLineEdit>(IDC_DB_NAME)->isReadOnly());
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_NAME), "TORVANData");
        d.SetDlgItemText(IDC_DB_SERVER, "db01");
        d.SetDlgItemText(IDC_DB_USER, "velm");
        d.SetDlgItemText(IDC_DB_PASSWORD, "口令9");
        SaveShot(d, "db_settings");
        // Uses up one connection: the first trial fails and the second, with the same typed
        // values, passes.
        m_services->connectFailures = 1;
        d.OnTestConnection();
        EXPECT_EQ(boxes.Last().text, CDlgDbSettings::kConnectFailed);
        EXPECT_EQ(boxes.Last().Icon(), ui::MB_ICONERROR);
        d.OnTestConnection();
        EXPECT_EQ(boxes.Last().text, CDlgDbSettings::kTestPassed);
        // The trial went to the typed server while the application still holds ".", so it does not
        // depend on the values being stored.
        EXPECT_EQ(m_services->connects.back().source, "db01");
        d.OnCommand(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(m_app->m_strServerName, ".");
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strServerName"));

    // OK that cannot connect stays open; one that can stores the values, the password enciphered.
    result = Run<CDlgDbSettings>([&](CDlgDbSettings& d) {
        d.SetDlgItemText(IDC_DB_SERVER, "db01");
        d.SetDlgItemText(IDC_DB_USER, "velm");
        d.SetDlgItemText(IDC_DB_PASSWORD, "口令9");
        m_services->connectFailures = 1;
        // OK makes a connection of its own before it stores anything, so an earlier passed test
        // does not spare it this failure.
        d.OnCommand(ui::IDOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strServerName"));
        d.OnCommand(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_app->m_strServerName, "db01");
    EXPECT_EQ(m_app->m_strDBUserName, "velm");
    EXPECT_EQ(m_app->m_strDBPassword, "口令9");
    EXPECT_TRUE(m_app->m_adoDatabase.IsOpen()); // the start-up goes on with it
    EXPECT_EQ(m_services->settings.GetProfileString("Settings", "m_strServerName"), "db01");
    const std::string stored = m_services->settings.GetProfileString("Settings", "m_strDBPassword");
    // The application keeps the password in plain form and the settings keep the cipher text,
    // which must decipher with the program's key. value_or turns a failed decipherment into an
    // ordinary mismatch.
    EXPECT_EQ(Encrypt_TextDecrypt(stored, Key()).value_or(""), "口令9");
    EXPECT_NE(stored, "口令9");
}

// A settings file that cannot be written (its place taken by a folder): OK tells so, stays open, and neither the
// application nor the connection takes the values typed.
TEST_F(ConnectionDialogs, DatabaseSettingsThatCannotBeWrittenTellNoSuccessAndStayOpen) {
    m_services->sqlServerStandIn = P("server.db");
    MakeDatabase(m_services->sqlServerStandIn);
    m_app->m_strServerName = ".";
    const std::string file = m_services->settings.FilePath();
    std::filesystem::remove(file);
    // The folder gets a subfolder so that it is not empty: a plain remove cannot clear it out of
    // the way.
    std::filesystem::create_directories(std::filesystem::path(file) / "taken");
    ui::MessageBoxSeam boxes;
    bool stayed = false;
    const int result = Run<CDlgDbSettings>([&](CDlgDbSettings& d) {
        d.SetDlgItemText(IDC_DB_SERVER, "db01");
        d.SetDlgItemText(IDC_DB_USER, "velm");
        d.OnCommand(ui::IDOK);
        // Noted inside the script, since the dialog is gone once Run returns.
        stayed = d.isVisible();
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_SERVER), "db01") << "the typed values stay for another try";
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().text, std::string(CVELMApp::kSettingsNotWritten) + file);
    // Looks through all the messages and not just the last, so a success told before the failure
    // is caught as well.
    for (const ui::ShownMessage& message : boxes.Shown()) {
        EXPECT_EQ(message.text.find("成功"), std::string::npos) << message.text;
    }
    EXPECT_EQ(m_app->m_strServerName, ".");
    // The server itself can be reached here, so only the failed write keeps the connection from
    // being taken over. The settings must therefore be written before the application adopts
    // anything.
    EXPECT_FALSE(m_app->m_adoDatabase.IsOpen());
}

// A server that takes its time to answer (or never does, up to the driver's login time-out) holds the trial on a
// thread of its own: the dialog keeps painting and takes no input until the answer.
TEST_F(ConnectionDialogs, ATrialOfASlowServerKeepsTheWindowAlive) {
    m_services->sqlServerStandIn = P("server.db");
    MakeDatabase(m_services->sqlServerStandIn);
    // Longer than both limits of StallCheck, 250 ms and 1000 ms behind the wait window, so a trial
    // made on the window thread would be counted as a stall.
    m_services->slowSteps["connect"] = std::chrono::milliseconds(1500);
    ui::MessageBoxSeam boxes;
    bool enabledMeanwhile = true;
    Run<CDlgDbSettings>([&](CDlgDbSettings& d) {
        // Fires 500 ms into the 1500 ms trial, and only if the trial keeps events running. The
        // flag starts as true, so a timer that never fires fails the test too. With the dialog as
        // its context the timer is dropped if the dialog goes first.
        QTimer::singleShot(std::chrono::milliseconds(500), &d, [&] { enabledMeanwhile = d.isEnabled(); });
        {
            // The block limits the watch to the trial; the checks and the closing after it are not
            // timed.
            apptest::StallCheck stalls;
            d.OnTestConnection();
            EXPECT_TRUE(stalls.NoStall());
        }
        EXPECT_EQ(boxes.Last().text, CDlgDbSettings::kTestPassed);
        EXPECT_TRUE(d.isEnabled());
        d.OnCommand(ui::IDCANCEL);
    });
    EXPECT_FALSE(enabledMeanwhile);
}

TEST_F(ConnectionDialogs, WithoutTheEncryptionLibraryNoPasswordIsStored) {
    m_services->sqlServerStandIn = P("server.db");
    MakeDatabase(m_services->sqlServerStandIn);
    crypto::SetEncryptLibraryFolder(P("nowhere"));
    ui::MessageBoxSeam boxes;
    const int result = Run<CDlgDbSettings>([&](CDlgDbSettings& d) {
        d.SetDlgItemText(IDC_DB_PASSWORD, "secret");
        d.OnCommand(ui::IDOK);
        // Without a cipher the password is refused instead of being stored in plain form.
        EXPECT_EQ(boxes.Last().text, CDlgDbSettings::kNotEnciphered);
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strDBPassword"));
    // The server name is held back as well: the values are stored together or not at all, so the
    // password has to be enciphered before the first of them is written.
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strServerName"));
}

TEST_F(ConnectionDialogs, TheMenuCommandRunsTheDialogOfTheModeAndAsksForARestart) {
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    m_app->m_bSocketMode = 1;
    // Queued before the command, because the command runs the dialog modally and returns only when
    // it has been answered.
    seam.QueueAnswer(ui::IDOK);
    admin::OnServerConfig(*m_app);
    ASSERT_EQ(seam.Runs().size(), 1u);
    EXPECT_EQ(seam.Runs()[0].templateId, IDD_DLG_SERVER_CONFIG);
    // The restart is asked for after OK only; the cancelled dialog below must show no message.
    EXPECT_EQ(boxes.Last().text, "服务器连接配置已经变化，请退出程序后重新打开！");

    m_app->m_bSocketMode = 0;
    m_app->m_bSQLServer = 1;
    // Drops the restart message of the first command, so that the check for no message judges the
    // second one alone.
    boxes.Clear();
    seam.QueueAnswer(ui::IDCANCEL);
    admin::OnServerConfig(*m_app);
    ASSERT_EQ(seam.Runs().size(), 2u);
    EXPECT_EQ(seam.Runs()[1].templateId, IDD_DLG_DB_SETTINGS);
    EXPECT_TRUE(boxes.Shown().empty());

    // With both flags at 0 the command opens no dialog, so no answer is queued and the count of
    // runs stays at two.
    m_app->m_bSQLServer = 0;
    admin::OnServerConfig(*m_app);
    EXPECT_EQ(seam.Runs().size(), 2u); // an Access file has nothing to set
}

} // namespace
