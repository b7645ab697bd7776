// A clerk's road in network mode against a real data service, with the window thread's calls on a socket to the
// service counted at the channel: a person added and an archive saved go from workers, over connections of their own.
#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/admin/NetworkModeSupport.h"
#include "tests/app/archive/window/ArchiveWindowTestSupport.h"
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/archive/ArchiveDialogs.h"
#include "app/archive/create/CDlgNewArchive.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "common/crypto/BuiltInSecrets.h"
#include "net/channel/ServiceLink.h"
#include "tests/server/ServerProcess.h"

#include <filesystem>

namespace {

using namespace std::chrono_literals;

// The control the add-person script types the new person's name into.
constexpr int kPersonName = 1004;

// The fixture lets the base set up first, then replaces the start-up services, seeds the service's
// database, starts the service and only then starts the application against it.
class NetworkRoad : public OrgDialogs {
protected:
    void SetUp() override {
        OrgDialogs::SetUp();
        m_folders.emplace(P("runtime"), P("cache"));
        // The network start-up's services take over the dialogs registered so far.
        const WindowDialogs dialogs = MainWindowTest::Dialogs();
        // The application is detached first, because the assignment below destroys the services it
        // was using.
        m_app->SetServices(nullptr);
        m_services =
            std::make_unique<networktest::NetworkServices>(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        m_app->SetServices(m_services.get());
        // DbSocket is what makes this start a network one; the IsRemote check after InitInstance
        // confirms the choice took effect.
        WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
        admin::NetworkModeOptions options;
        options.retryPeriodMs = 100;
        options.replyTimeout = 20000ms;
        options.strProgramFileName = "VELM";
        options.strOwnVersion = "4.7.1.0";
        // A request to end the process does nothing here, so it cannot take the whole test run
        // down with it.
        options.exitProcess = [](int) {};
        admin::SetNetworkModeOptions(options);
        // This assignment overwrites the whole set of dialogs, so the two registrations below have
        // to come after it or they would be lost.
        MainWindowTest::Dialogs() = dialogs;
        RegisterArchiveWindows(*m_app, MainWindowTest::Dialogs(), m_archiveHooks);
        RegisterArchiveDialogs(*m_app, MainWindowTest::Dialogs(), m_archiveHooks);
        // The staged database, with the built-in templates in AT01.
        m_server = std::make_unique<ServerProcess>(m_root / "service");
        const std::string database = (m_server->Folder() / "data" / "TORVANData.db").string();
        std::filesystem::copy_file(std::string(VELM_PROGRAM_DIR) + "/data/TORVANData.db", database,
                                   std::filesystem::copy_options::overwrite_existing);
        CAdoDatabase db;
        // The rows are written straight into the service's file before the service starts, and the
        // connection is closed again first, so the two do not hold the database together.
        ASSERT_TRUE(
            db.Connect(kDbAccessOdbc, database, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        ASSERT_TRUE(db.ExecuteBatch(
            {Unit("U1", "市纪委", "", 1), Unit("D1", "办公室", "U1", 1), Person("P1", "张三", "D1", 1)}))
            << db.m_strError;
        db.Close();
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        // The port is asked of the running service, and the address has to be in the settings
        // before InitInstance connects.
        EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", "127.0.0.1"));
        EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iSocketPort", m_server->Port()));
        ASSERT_TRUE(m_app->InitInstance()) << (m_messages.Shown().empty() ? "" : m_messages.Last().text);
        ASSERT_TRUE(m_app->m_pDataAccess->IsRemote());
        Frame()->showNormal();
        Frame()->resize(1280, 800);
        QApplication::processEvents();
        Tree()->ExpandAll(nullptr, 1);
        // Messages of the start-up are dropped, so the count of one at the end covers the test's
        // own steps alone.
        m_messages.Clear();
    }
    // The base is torn down while the service is still running. The options are held outside the
    // fixture, so they are put back to defaults for the next test.
    void TearDown() override {
        OrgDialogs::TearDown();
        m_server.reset();
        admin::SetNetworkModeOptions({});
        m_folders.reset();
    }

    std::unique_ptr<ServerProcess> m_server;
    std::optional<TestPrivateFolders> m_folders;
    ArchiveWindowHooks m_archiveHooks;
};

TEST_F(NetworkRoad, APersonAddedAndAnArchiveSavedLeaveTheWindowThreadsConnectionAlone) {
    // Counted at the one exchange under every connection to the service: the window thread's and the workers'.
    const std::size_t socketCalls = channel::ServiceLink::SocketCallsOnThisThread();
    {
        apptest::StallCheck stalls;
        Select("D1");
        // The box is closed by Cancel after OK has added the person; the count of one at the end
        // shows that Cancel does not take the addition back.
        Command(cmd::kAddPerson, {[](ui::Dialog& d) {
                    d.SetDlgItemText(kPersonName, "周八");
                    QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton);
                    QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                }});
        Select("P1");
        // The command opens two dialogs in turn, so it gets two scripts: the first picks the form
        // and confirms, the second is handed the archive window.
        Command(cmd::kNewArchive, {[](ui::Dialog& d) {
                                       dynamic_cast<CDlgNewArchive&>(d).m_listForms.SetCurSel(0);
                                       d.OnCommand(ui::IDOK);
                                   },
                                   [this](ui::Dialog& d) {
                                       auto& window = dynamic_cast<CDlgArchive&>(d);
                                       EXPECT_TRUE(window.ShowsArchive());
                                       // The flag is raised by hand so that finding it 0 after
                                       // OnSave proves the save cleared it.
                                       m_app->m_bArchiveModified = 1;
                                       window.OnSave();
                                       EXPECT_EQ(m_app->m_bArchiveModified, 0) << "saved";
                                       window.EndDialog(ui::IDCANCEL);
                                   }});
        EXPECT_TRUE(stalls.NoStall());
    }
    // Compared with the count taken at the start rather than with zero, since the set-up ran on
    // this same thread and may have used the socket.
    EXPECT_EQ(channel::ServiceLink::SocketCallsOnThisThread(), socketCalls)
        << "the window thread sent a request or waited for a reply";
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_NE(m_messages.Last().text.find("档案保存成功！"), std::string::npos) << m_messages.Last().text;
    // The rows are read only after the comparison above, so these queries cannot disturb the
    // count.
    EXPECT_EQ(Count("select count(*) from ad01 where mc='周八' and pid='D1'"), 1);
    EXPECT_EQ(Count("select count(*) from ad02 where rid='P1'"), 1);
}

} // namespace
