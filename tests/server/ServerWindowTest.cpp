// The data service's window offscreen: it starts at once, pauses, tells a port that is taken, and its
// dialogs; shots in build/screens/network/.
#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "net/wire/Message.h"
#include "platform/net/Socket.h"
#include "platform/text/Gbk.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/MessageBox.h"
#include "server/ServiceConfig.h"
#include "server/window/CDlgServerDbSettings.h"
#include "server/window/CVELMServerDlg.h"
#include "server/window/ServerTemplates.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerTestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the service window inside the test process on a copy of the database and VELM.ini, so that
// a test may change both. SetUp prepares the files and the settings store but opens no window: a
// test can still fill the database, replace the store or occupy a port before it calls Open.
class ServerWindowTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        fs::create_directories(m_root / "program" / "data");
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "data" / "TORVANData.db",
                      m_root / "program" / "data" / "TORVANData.db");
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "VELM.ini", m_root / "program" / "VELM.ini");
        m_settings = std::make_unique<sys::SettingsStore>((m_root / "VELMServer.conf").string());
    }
    void TearDown() override {
        // The window goes first, since it was given a raw pointer to m_settings and works on files
        // below m_root, which the base TearDown deletes.
        m_window.reset();
        // The connector is static and outlives the test; the ones set below may capture locals of
        // a test body that has already ended, so it is cleared here.
        CDlgServerDbSettings::SetConnector({});
        ServerTest::TearDown();
    }

    // Opens the window on the given port; with 0 the system picks a free one, which the test reads
    // back from the port field. The checks are EXPECT_ because ASSERT_ needs a function returning
    // void, so after a failure the rest still runs. The reference is valid until the next Open or
    // TearDown.
    CVELMServerDlg& Open(int port) {
        CVELMServerDlg::Startup startup;
        startup.settings = m_settings.get();
        startup.strProgramFolder = (m_root / "program").string() + "/";
        std::string error;
        EXPECT_TRUE(service::ReadServiceConfig(*m_settings, startup.strProgramFolder, startup.config, error)) << error;
        startup.address = "127.0.0.1";
        startup.port = port;
        // Counts the ends of the service instead of quitting the application, so a test can tell a
        // refused exit (0) from one carried out (1).
        startup.onEnd = [this] { ++m_ends; };
        m_window = std::make_unique<CVELMServerDlg>(std::move(startup));
        EXPECT_TRUE(m_window->Create());
        m_window->show();
        QApplication::processEvents();
        return *m_window;
    }

    // A missing button gives an empty string, which fails the caller's comparison instead of
    // crashing the test.
    std::string ButtonText(int id) const {
        auto* button = m_window->GetDlgItemAs<QAbstractButton>(id);
        return button != nullptr ? button->text().toStdString() : std::string();
    }

    std::unique_ptr<sys::SettingsStore> m_settings;
    std::unique_ptr<CVELMServerDlg> m_window;
    int m_ends = 0;
};

TEST_F(ServerWindowTest, StartsListeningAtOnceAndPausesAndStartsAgain) {
    CVELMServerDlg& w = Open(0);
    EXPECT_EQ(w.windowTitle().toStdString(), "数据服务V3.0");
    EXPECT_EQ(w.StatusText(), "监听成功！");
    EXPECT_TRUE(w.Channel().IsListening());
    // Port 0 was asked for, so a positive number here means that the port really bound was written
    // back to the field.
    EXPECT_GT(w.GetDlgItemInt(IDC_LISTEN_PORT), 0);
    EXPECT_EQ(ButtonText(IDC_START_SERVICE), "暂停服务");
    EXPECT_FALSE(w.GetDlgItem(IDC_LISTEN_IP)->isEnabled());
    // An Access database needs no connection settings.
    EXPECT_TRUE(w.GetDlgItem(IDC_CONNECTION_SETTINGS)->isHidden());
    SaveNetworkScreen(w, "server_window_started");

    w.PostCommand(IDC_START_SERVICE);
    // A pause is finished later, from the event loop, so its final text is waited for; a start has
    // its result when OnStartService returns and is checked directly.
    ASSERT_TRUE(nettest::PumpUntil([&] { return w.StatusText() == "已经暂停服务！"; }));
    EXPECT_FALSE(w.Channel().IsListening());
    EXPECT_EQ(ButtonText(IDC_START_SERVICE), "启动服务");
    EXPECT_TRUE(w.GetDlgItem(IDC_LISTEN_PORT)->isEnabled());
    SaveNetworkScreen(w, "server_window_paused");

    w.OnStartService();
    EXPECT_EQ(w.StatusText(), "监听成功！");
    // Addresses given on the command line are not stored.
    EXPECT_FALSE(m_settings->HasEntry("Settings", "ServerPort"));
}

TEST_F(ServerWindowTest, APortThatIsTakenIsToldAndTheNextClickPauses) {
    net::ListenFailure failure{};
    // The socket holds its port until the test ends, so the window's own bind to the same number
    // must fail.
    const net::Socket taken = net::ListenTcp("127.0.0.1", 0, 1, failure);
    ASSERT_TRUE(taken.IsValid());
    CVELMServerDlg& w = Open(net::LocalPort(taken.Fd()));
    EXPECT_EQ(w.StatusText(), "监听失败！绑定端口失败！");
    EXPECT_EQ(ButtonText(IDC_START_SERVICE), "暂停服务");
    SaveNetworkScreen(w, "server_window_port_taken");
    // The failed start left the button on its pause text, and the same handler therefore pauses
    // here rather than trying to listen again.
    w.OnStartService();
    EXPECT_TRUE(nettest::PumpUntil([&] { return w.StatusText() == "已经暂停服务！"; }));
}

TEST_F(ServerWindowTest, ClosingHidesTheWindowAndOnlyAConfirmedExitEndsTheService) {
    CVELMServerDlg& w = Open(0);
    w.close();
    QApplication::processEvents();
    EXPECT_FALSE(w.m_bVisible);
    // Which of the two applies depends on whether the platform running the test offers a tray.
    EXPECT_TRUE(w.HasTrayIcon() ? w.isHidden() : w.isMinimized());
    EXPECT_TRUE(w.Channel().IsListening());
    w.OnTrayActivated();
    EXPECT_TRUE(w.m_bVisible);
    ASSERT_NE(w.TrayMenu(), nullptr);
    ASSERT_EQ(w.TrayMenu()->actions().size(), 1);
    EXPECT_EQ(w.TrayMenu()->actions()[0]->text().toStdString(), "关于 VELMServer(&A)...");

    ui::MessageBoxSeam boxes;
    // The answer is queued before the call because the question is asked inside OnExitService.
    boxes.QueueAnswer(ui::IDNO);
    w.OnExitService();
    EXPECT_EQ(boxes.Last().text, "确认要退出服务吗？");
    EXPECT_EQ(boxes.Last().DefaultButton(), ui::IDNO);
    EXPECT_EQ(m_ends, 0);
    // Enter ends the service as the window's default action.
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget when that belongs to this window; with no focus, or focus
    // elsewhere, it goes to the window itself.
    QTest::keyClick(focus != nullptr && focus->window() == &w ? focus : &w, Qt::Key_Return);
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_ends == 1; }));
    EXPECT_FALSE(w.Channel().IsListening());
}

// A statement that runs far past any time limit, sent by a client of its own: a join of four over pages.
class LongStatement {
public:
    // Writes its rows straight into the database file, so it is built before the window's service
    // starts on that file. With 150 rows the join of four has 150 * 150 * 150 * 150 = 506,250,000
    // combinations to go through.
    LongStatement(const fs::path& database, int port) {
        CAdoDatabase db;
        EXPECT_TRUE(db.Connect(kDbAccessOdbc, database.string(), "", "Admin",
                               crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        std::vector<std::string> rows;
        for (int i = 0; i < 150; ++i) {
            // BZ starts empty, so an 'x' found there later can have come from no other statement
            // than the update.
            rows.push_back("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values ('R','W','P','" +
                           std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)");
        }
        EXPECT_TRUE(db.ExecuteBatch(rows)) << db.m_strError;
        db.Close();
        m_port = port;
    }
    // Sends the request and returns without waiting. The socket is kept in the member because the
    // reply comes back on the same connection; sending again replaces it with a new one.
    void Send() {
        m_socket = nettest::Dial(m_port);
        EXPECT_TRUE(nettest::SendText(
            m_socket.Fd(), "200|update ad03 set bz='x' where id in (select a.id from ad03 a, ad03 b, ad03 c, ad03 d)"));
    }
    // The reply it gets, waited for on a thread of its own while the window's thread goes on.
    std::string Reply() {
        // A wait of ten seconds without a reply leaves this marker, which then shows in the failed
        // comparison.
        std::string text = "<no reply>";
        EXPECT_TRUE(nettest::WhileServing([&] {
            wire::FrameParser parser(1024);
            if (auto event = nettest::Receive(m_socket.Fd(), parser, 10000ms)) {
                // The service answers in GBK, while the expected texts in this source are UTF-8.
                text = text::GbkToUtf8(event->text).value_or("<not GBK>");
            }
        }));
        return text;
    }
    // The port is known once the window listens, which is after the rows were written, and it may
    // differ after a restart on port 0.
    void SetPort(int port) { m_port = port; }

private:
    int m_port = 0;
    net::Socket m_socket;
};

TEST_F(ServerWindowTest, PausingOrEndingWhileAStatementRunsAnswersAtOnceAndStopsIt) {
    const fs::path database = m_root / "program" / "data" / "TORVANData.db";
    // The port is still unknown here; 0 stands in until the window has opened.
    LongStatement statement(database, 0);
    CVELMServerDlg& w = Open(0);
    statement.SetPort(w.GetDlgItemInt(IDC_LISTEN_PORT));
    statement.Send();
    // The condition is never true, so this simply runs the event loop for 300 ms, time for the
    // request to arrive and its statement to start.
    nettest::PumpUntil([] { return false; }, 300ms);

    // The click returns at once; the window goes on while the statement is interrupted and answered.
    const auto clicked = std::chrono::steady_clock::now();
    w.OnStartService();
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 1s);
    // This text is seen because no event has been processed since the click; the paused text
    // follows once the statement has been answered.
    EXPECT_EQ(w.StatusText(), "正在停止服务...");
    EXPECT_EQ(statement.Reply(), std::string("201|") + wire::kServiceStopping);
    ASSERT_TRUE(nettest::PumpUntil([&] { return w.StatusText() == "已经暂停服务！"; }));
    EXPECT_EQ(ButtonText(IDC_START_SERVICE), "启动服务");

    // Started again, then ended the same way: the window goes at once, the program when the service has stopped.
    w.OnStartService();
    ASSERT_EQ(w.StatusText(), "监听成功！");
    statement.SetPort(w.GetDlgItemInt(IDC_LISTEN_PORT));
    statement.Send();
    nettest::PumpUntil([] { return false; }, 300ms);
    ui::MessageBoxSeam boxes;
    // The exit is confirmed this time, and the answer must be waiting before OnExitService asks.
    boxes.QueueAnswer(ui::IDYES);
    const auto ended = std::chrono::steady_clock::now();
    w.OnExitService();
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 1s);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(statement.Reply(), std::string("201|") + wire::kServiceStopping);
    // The end is reported after the interrupted client has its reply, so the order of these checks
    // follows the order of the shutdown.
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_ends == 1; }));
    // Nothing of the statements stayed, and the file is back in the rollback journal.
    EXPECT_FALSE(fs::exists(database.string() + "-wal"));
    CAdoDatabase db;
    ASSERT_TRUE(db.Connect(kDbAccessOdbc, database.string(), "", "Admin",
                           crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
        << db.m_strError;
    // Both interrupted updates would have set bz to 'x'; a count of 0 shows that neither left a
    // partial change.
    EXPECT_EQ(db.QueryValue("select count(*) from ad03 where bz='x'"), "0");
}

TEST_F(ServerWindowTest, TheDialogsOfTheWindow) {
    CVELMServerDlg& w = Open(0);
    ui::DialogSeam seam;
    // The script is queued before the dialog opens and runs while it is shown, so it has to end
    // the dialog itself.
    seam.QueueScript([](ui::Dialog& about) {
        SaveNetworkScreen(about, "server_about");
        EXPECT_EQ(about.GetDlgItemText(IDC_ABOUT_TEXT), "VELMServer 2.0 版");
        about.EndDialog(ui::IDOK);
    });
    w.ShowAbout();
    ASSERT_EQ(seam.Runs().size(), 1u);
    EXPECT_EQ(seam.Runs()[0].caption, "关于 VELMServer");

    bool reachable = false;
    // Replaces the real connection attempt. It succeeds when the flag is set and the server name
    // is the one typed below, so a success also shows that the field's text reached the connector.
    CDlgServerDbSettings::SetConnector([&](CAdoDatabase&, const std::string& server, const std::string&,
                                           const std::string&,
                                           const std::string&) { return reachable && server == "db1"; });
    ui::MessageBoxSeam boxes;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = static_cast<CDlgServerDbSettings&>(d);
        dialog.SetDlgItemText(IDC_SERVER_NAME, "db1");
        dialog.SetDlgItemText(IDC_SERVER_USER, "velm");
        dialog.SetDlgItemText(IDC_SERVER_PASSWORD, "secret");
        SaveNetworkScreen(dialog, "server_db_settings");
        dialog.OnTestConnection();
        EXPECT_EQ(boxes.Last().text, "连接数据库失败！请检查数据库连接设置是否正确！");
        // OK tries the connection as well, and with reachable still false it must not close the
        // dialog.
        dialog.OnCommand(ui::IDOK);
        EXPECT_TRUE(dialog.isVisible()); // refused: the dialog stays
        reachable = true;
        dialog.OnTestConnection();
        EXPECT_EQ(boxes.Last().text, "测试连接数据库成功！");
        // A test stores nothing.
        EXPECT_FALSE(m_settings->HasEntry("Settings", "m_strServerName"));
        // Now the connection succeeds, so OK closes the dialog and stores the settings, which the
        // checks after the call read back.
        dialog.OnCommand(ui::IDOK);
    });
    w.OnConnectionSettings();
    EXPECT_EQ(w.m_strServerName, "db1");
    EXPECT_EQ(w.m_strDBUserName, "velm");
    EXPECT_EQ(m_settings->GetProfileString("Settings", "m_strServerName"), "db1");
    const std::string stored = m_settings->GetProfileString("Settings", "m_strDBPassword");
    EXPECT_FALSE(stored.empty());
    // The password must not be stored as it was typed.
    EXPECT_NE(stored, "secret");
}

TEST_F(ServerWindowTest, DatabaseSettingsTheSettingsFileRefusesAreToldAndTheDialogStays) {
    // A file stands where the settings file's folder should be.
    std::ofstream(m_root / "plain") << "not a folder";
    // A folder cannot be created below a plain file, so writing fails whatever rights the test
    // runs with. The store is replaced before Open, which hands its raw pointer to the window.
    m_settings = std::make_unique<sys::SettingsStore>((m_root / "plain" / "VELMServer.conf").string());
    CVELMServerDlg& w = Open(0);
    // Every connection succeeds here, so the refusal of OK can come from nothing but the settings
    // file.
    CDlgServerDbSettings::SetConnector([](CAdoDatabase&, const std::string&, const std::string&, const std::string&,
                                          const std::string&) { return true; });
    ui::DialogSeam seam;
    ui::MessageBoxSeam boxes;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = static_cast<CDlgServerDbSettings&>(d);
        dialog.SetDlgItemText(IDC_SERVER_NAME, "db1");
        dialog.OnCommand(ui::IDOK);
        EXPECT_EQ(boxes.Last().text, std::string(CDlgServerDbSettings::kSettingsNotWritten) + m_settings->FilePath());
        EXPECT_TRUE(dialog.isVisible());
        // OK left the dialog open, so the script closes it by cancelling.
        dialog.EndDialog(ui::IDCANCEL);
    });
    w.OnConnectionSettings();
    ASSERT_EQ(seam.Runs().size(), 1u);
    // The window keeps its former server name when the new one could not be written.
    EXPECT_NE(w.m_strServerName, "db1");
}

} // namespace
