// The main program in network mode against a real data service: the login once the service answers, the
// tree, an archive stored and read back, the reconnection when the service goes away and comes back, and
// an offered program that fails its check.
#include "tests/app/AppTestSupport.h"
#include "../mainwin/MainWindowTestSupport.h"
#include "NetworkModeSupport.h"

#include "app/admin/NetworkMode.h"
#include "app/org/CDlgMenu.h"
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "forms/store/ArchiveStore.h"
#include "net/client/CDlgSocketClient.h"
#include "net/update/UpdateImage.h"
#include "platform/net/Socket.h"
#include "tests/server/ServerProcess.h"

#include <QElapsedTimer>

#include <cstring>
#include <fstream>

namespace {

using namespace std::chrono_literals;

using networktest::NetworkServices;
using networktest::PumpUntil;

// Runs the program against a service process of its own. SetUp only creates that process object;
// each test seeds the data and starts it when the case needs it.
class NetworkModeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The application is detached first because the next assignment replaces the services
        // object, and it must not keep a pointer to the old one.
        m_app->SetServices(nullptr);
        m_services = std::make_unique<NetworkServices>(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
        m_app->SetServices(m_services.get());
        WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
        m_server = std::make_unique<ServerProcess>(m_root / "service");
        admin::NetworkModeOptions options;
        // Kept short so that several attempts fit well within PumpUntil's 15 second limit: three
        // periods take about 0.3 seconds.
        options.retryPeriodMs = 100;
        options.replyTimeout = 10000ms;
        options.strProgramFileName = "VELM";
        options.strOwnVersion = "4.7.1.0";
        // Records the code instead of ending the test process, so a test can assert that no exit
        // was asked for.
        options.exitProcess = [this](int code) { m_exits.push_back(code); };
        admin::SetNetworkModeOptions(options);
    }
    void TearDown() override {
        // The program is torn down while its service still exists. The options are reset last
        // because exitProcess captures this fixture and must not outlive it.
        MainWindowTest::TearDown();
        m_server.reset();
        admin::SetNetworkModeOptions({});
    }

    // Writes straight into the service's database file, without going through the service, and the
    // tests call it before the service starts. A failed assertion here returns from this helper
    // only; the test itself runs on.
    void SeedService(const std::vector<std::string>& statements) {
        CAdoDatabase db;
        ASSERT_TRUE(Run(db, (m_server->Folder() / "data" / "TORVANData.db").string(), statements)) << db.m_strError;
    }
    // The port is read after Start has succeeded, so the settings are written here and
    // InitInstance has to come later.
    void StartService() {
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", "127.0.0.1"));
        EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iSocketPort", m_server->Port()));
    }

    std::unique_ptr<ServerProcess> m_server;
    std::vector<int> m_exits;
};

TEST_F(NetworkModeTest, LogsInThroughTheServiceShowsTheTreeAndStoresAnArchive) {
    SeedService({Unit("u1", "市纪委", "", 1), Unit("d1", "办公室", "u1", 1), Person("p1", "张三", "d1", 1)});
    StartService();
    ui::MessageBoxSeam boxes;
    ASSERT_TRUE(m_app->InitInstance()) << (boxes.Shown().empty() ? "" : boxes.Last().text);
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
    // Queries made through the general data access pointer below therefore travel over the socket
    // channel.
    EXPECT_EQ(m_app->m_pDataAccess, &m_app->m_pSocketClient->Channel());
    EXPECT_NE(m_app->StoredPictures(), nullptr) << "the picture makers ask the service on a connection of their own";
    EXPECT_EQ(m_services->upgrades, 0); // no schema upgrade in network mode
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->windowTitle().toStdString().find("网络V4.7.1"), std::string::npos);
    frame->showNormal();
    frame->resize(1280, 800);
    CDlgMenu* tree = TreePanel();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree->Tree()->topLevelItem(0)->text(0).toStdString(), "市纪委");
    tree->ExpandAll(nullptr, 1);
    QApplication::processEvents();
    SaveScreen(*frame, "network/main_window_network");

    // An archive with its document goes in as one blob request and comes back byte for byte.
    std::vector<std::uint8_t> document(300 * 1024);
    // The product alone repeats every 256 bytes; the shifted index makes neighbouring blocks
    // differ. Byte 0 is 0 and byte 256 is 2, so a block that is lost or swapped with its neighbour
    // shows up in the comparison.
    for (std::size_t i = 0; i < document.size(); ++i) {
        document[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
    }
    BlobRequest request;
    // Clears an earlier row with the same key, so the insert cannot leave two.
    request.strPreStatement = "delete from ad02 where wid='W1'";
    // The condition matches no row, so the query supplies the columns without touching stored
    // records.
    request.strRowQuery = "select * from ad02 where 1=0";
    // The name ends in punctuation and mixes in Chinese text, to prove that values cross the
    // request unchanged.
    request.arrValues = {{"WID", "W1"}, {"RID", "p1"}, {"WJM", "01.干部履历表|#%"}, {"LX", "0"}, {"ZT", "0"}};
    request.strBlobColumn = "SJ";
    CDataAccess& db = *m_app->m_pDataAccess;
    ASSERT_TRUE(db.WriteBlob(BuildBlobRequest(request), &document)) << db.m_strError;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(db.OpenRecordset("select WJM, SJ from ad02 where wid='W1'", rs)) << db.m_strError;
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetCollect("WJM").AsText(), "01.干部履历表|#%");
    EXPECT_EQ(rs->GetCollect("SJ").AsBytes(), document);
    // A record with its picture and the mark it sets on the person's other records: one request as well.
    std::ofstream(P("scan.vrx"), std::ios::binary) << "scanned document";
    std::ofstream(P("page.jpg"), std::ios::binary) << "page picture";
    forms::ArchiveRecord record;
    record.rid = "p1";
    record.wid = "W2";
    record.wjm = "扫描件";
    record.qsrq = "2024-01-02";
    record.zzrq = "2024-01-02";
    record.zt = "2";
    record.lx = "1";
    record.nf = "2024";
    forms::RecordExtras extras;
    extras.files = {{"PAGE1", "F1", "page.jpg", "", "admin", "", "2024-01-02", P("page.jpg"), nullptr}};
    // Reaches W1 too, because both records belong to p1.
    extras.statements = {"update ad02 set zt=2 where rid='p1'"};
    const forms::StoreOutcome outcome = forms::StoreArchiveRow(db, record, P("scan.vrx"), extras);
    ASSERT_TRUE(outcome.Stored()) << outcome.error;
    // W1 was stored with ZT 0 and is raised by the extra statement, while W2 brings 2 itself. A
    // count of 1 would mean the extra statement had no effect.
    EXPECT_EQ(db.QueryValue("select count(*) from ad02 where zt=2"), "2");
    EXPECT_EQ(db.QueryValue("select cast(sj as text) from ad03 where id='F1' and wid='W2'"), "page picture");
    EXPECT_EQ(db.QueryValue("select cast(sj as text) from ad02 where wid='W2'"), "scanned document");
    // Statements beyond the system's tables are refused by the service.
    EXPECT_FALSE(db.Execute("delete from al01"));
    EXPECT_EQ(db.m_strError, "错误原因:语句不允许");
}

TEST_F(NetworkModeTest, AnUnreachableServiceAtStartAsksForTheAddressOnceThenRetriesUntilItAnswers) {
    SeedService({Unit("u1", "市纪委", "", 1)});
    int port = 0;
    {
        // Port 0 lets the system pick a free port. The probe goes out of scope at the end of the
        // block, leaving a number on which nothing listens until the service is started there.
        net::ListenFailure failure{};
        const net::Socket probe = net::ListenTcp("127.0.0.1", 0, 1, failure);
        port = net::LocalPort(probe.Fd());
    }
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", "127.0.0.1"));
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iSocketPort", port));
    // The hook exists only in the derived class; the cast holds because SetUp always creates a
    // NetworkServices.
    auto& services = static_cast<NetworkServices&>(*m_services);
    // Called from the login script, within InitInstance. A failed assertion leaves only this
    // lambda, after which the script still waits for the boxes to open.
    services.whileLoginWaits = [&](CVELMApp& app) {
        // Cancel in the address dialog: the attempts go on by the timer without asking again.
        ASSERT_TRUE(PumpUntil([&] { return app.m_pSocketClient->m_nRetry >= 3; }));
        EXPECT_EQ(m_services->serverConfigRuns, 1);
        // Uses the port already in the settings, so the running retries can reach the service
        // without a new address.
        ASSERT_TRUE(m_server->Start(port)) << m_server->Log();
    };
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_TRUE(services.inputsDisabledAtFirst);
    // Counted again after the login, to cover the attempts made between the third retry and the
    // connection.
    EXPECT_EQ(m_services->serverConfigRuns, 1);
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
}

TEST_F(NetworkModeTest, AServiceThatGoesAwayIsRetriedUntilItIsBack) {
    SeedService({Unit("u1", "市纪委", "", 1)});
    StartService();
    ASSERT_TRUE(m_app->InitInstance());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    // Remembered before the stop, because the restarted service must listen where the program
    // keeps trying.
    const int port = m_server->Port();

    EXPECT_EQ(m_server->Stop(), 0);
    // Each attempt's text is matched exactly and gives way to the next one, so the retry period
    // has to stay well above PumpUntil's 20 ms rounds.
    ASSERT_TRUE(PumpUntil([&] { return frame->PaneText(2) == " 服务器连接失败，正在第1次重试... "; }))
        << frame->PaneText(2);
    ASSERT_TRUE(PumpUntil([&] { return frame->PaneText(2) == " 服务器连接失败，正在第3次重试... "; }))
        << frame->PaneText(2);
    SaveScreen(*frame, "network/main_window_retrying");
    // With the service down, a statement has to report failure to its caller.
    EXPECT_FALSE(m_app->m_pDataAccess->Execute("update ad01 set xh=2"));

    ASSERT_TRUE(m_server->Start(port)) << m_server->Log();
    ASSERT_TRUE(PumpUntil([&] { return frame->PaneText(2) == " 服务器连接成功！ "; })) << frame->PaneText(2);
    // The same data access pointer serves again after the reconnection, and the seeded row is
    // still there since the restart reuses the service's folder.
    EXPECT_EQ(m_app->m_pDataAccess->QueryValue("select mc from ad01 where id='u1'"), "市纪委");
    EXPECT_TRUE(m_exits.empty());
}

TEST_F(NetworkModeTest, AnOfferedProgramWithABadSignatureIsRefusedAndTheStartGoesOn) {
    // The settings get the public half of the first pair while the image is signed with the
    // private half of the second. The signature is thus properly formed but does not match the key
    // the program holds.
    const update::KeyPair trusted = update::GenerateKeyPair().value();
    const update::KeyPair other = update::GenerateKeyPair().value();
    EXPECT_TRUE(
        m_services->settings.WriteProfileString("Settings", "UpdatePublicKey", update::ToHex(trusted.publicKey)));
    const version_stamp::Record record = version_stamp::MakeRecord(4, 8, 0, 0);
    // Sixteen filler bytes come first, so the version record sits at offset 16 and not at the
    // start of the program.
    update::Bytes program(16 + sizeof record, 0x90);
    std::memcpy(program.data() + 16, &record, sizeof record);
    const update::Bytes image = update::SignImage(program, other.privateKey).value();
    // Stored under the same name as strProgramFileName, and before the service starts.
    std::ofstream(m_server->Folder() / "Component" / "VELM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    SeedService({Unit("u1", "市纪委", "", 1)});
    StartService();
    ui::MessageBoxSeam boxes;
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_FALSE(boxes.Shown().empty());
    // The refusal has to be the first box shown, ahead of any other message during the start.
    EXPECT_EQ(boxes.Shown().front().text, "升级文件签名无效，已拒绝升级！");
    EXPECT_TRUE(m_exits.empty());
    // The refused program must not be left behind in the Temp folder.
    EXPECT_FALSE(std::filesystem::exists(P("program/Temp/VELM")));
    EXPECT_NE(Frame(), nullptr);
}

} // namespace
