// Archive records of many pages stored through the real data service, as a client in network mode
// stores them: whole, or not at all.
#include "tests/common/system/ProcStatus.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "forms/store/ArchiveStore.h"
#include "net/channel/CDataChannel.h"
#include "net/wire/RecordRequest.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"

#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Owner : ChannelOwner {
    ui::WorkRunner& Runner() override { return ui::DirectRunner(); }
    void OnServerConnected() override { ++connected; }
    void OnServerConnectFailed() override {}
    void OnServerDisconnected() override {}
    int connected = 0;
};

class RecordStoreService : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_server = std::make_unique<ServerProcess>(m_root / "service");
        // The service gives a statement the same minutes of headroom the channel gives its reply (below): a
        // record of 150 MB written and synced under the address sanitizer on a busy machine takes more than
        // the default minute.
        m_server->AddSetting("MaxStatementSeconds", "300");
    }
    void TearDown() override {
        m_channel.reset();
        m_server.reset();
        ServerTest::TearDown();
    }

    // Statements run on the service's database before it starts (what no client may run).
    void Seed(const std::vector<std::string>& statements) {
        CAdoDatabase db;
        ASSERT_TRUE(db.Connect(kDbAccessOdbc, (m_server->Folder() / "data" / "TORVANData.db").string(), "", "Admin",
                               crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        ASSERT_TRUE(db.ExecuteBatch(statements)) << db.m_strError;
        db.Close();
    }
    void Start() {
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        m_channel = std::make_unique<CDataChannel>();
        // A record of 150 MB written and synced on a busy machine: the tests prove it stores whole, with minutes of
        // headroom for the disk.
        m_channel->SetReplyTimeouts(300000ms, 300000ms);
        m_channel->Connect(m_owner, "127.0.0.1", m_server->Port());
        ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.connected == 1; }));
    }

    // A record of the person P1 with its document.
    forms::ArchiveRecord Record(const std::string& wid) {
        forms::ArchiveRecord r;
        r.rid = "P1";
        r.wid = wid;
        r.wjm = "扫描件";
        r.lrr = "admin";
        r.zt = "0";
        r.lx = "1";
        r.nf = "2024";
        return r;
    }
    // Page pictures of the given size, each filled with bytes of its own.
    std::vector<forms::AttachmentFile> Pages(const std::string& wid, int count, std::size_t bytes) {
        std::vector<forms::AttachmentFile> pages;
        for (int i = 0; i < count; ++i) {
            const std::string id = wid + "-F" + std::to_string(i);
            const std::string path = (m_root / (id + ".jpg")).string();
            std::ofstream(path, std::ios::binary) << std::string(bytes, static_cast<char>('A' + i % 26));
            pages.push_back(
                {"PAGE-" + id, id, id + ".jpg", "", "admin", std::to_string(bytes), "2024-05-06", path, nullptr});
        }
        return pages;
    }
    forms::StoreOutcome Store(const std::string& wid, std::vector<forms::AttachmentFile> pages,
                              std::vector<std::string> marks = {}) {
        const std::string document = (m_root / (wid + ".vrx")).string();
        std::ofstream(document, std::ios::binary) << "document of " << wid;
        forms::RecordExtras extras;
        extras.files = std::move(pages);
        extras.statements = std::move(marks);
        return forms::StoreArchiveRow(*m_channel, Record(wid), document, extras);
    }
    std::string Value(const std::string& sql) { return m_channel->QueryValue(sql); }

    std::unique_ptr<ServerProcess> m_server;
    Owner m_owner;
    std::unique_ptr<CDataChannel> m_channel;
};

TEST_F(RecordStoreService, ARecordOfThreeHundredPagesStoresWholeAndARefusedOneStoresNothing) {
    Seed({"insert into ad02 (wid,rid,zt) values ('W0','P1',0)",
          "create trigger refuse_page before insert on ad03 when new.id='W2-F299' "
          "begin select raise(abort, '页面被拒绝'); end"});
    Start();
    const forms::StoreOutcome stored = Store("W1", Pages("W1", 300, 2048), {"update ad02 set zt=2 where rid='P1'"});
    ASSERT_TRUE(stored.Stored()) << stored.error;
    EXPECT_EQ(Value("select count(*)||'/'||sum(length(sj)) from ad03 where wid='W1'"), "300/614400");
    EXPECT_EQ(Value("select substr(cast(sj as text),1,3) from ad03 where id='W1-F27'"), "BBB");
    EXPECT_EQ(Value("select cast(sj as text) from ad02 where wid='W1'"), "document of W1");
    EXPECT_EQ(Value("select zt from ad02 where wid='W0'"), "2");

    // The last page refused: neither the record, its pages nor its mark.
    ASSERT_TRUE(m_channel->Execute("update ad02 set zt=0")) << m_channel->m_strError;
    const forms::StoreOutcome refused = Store("W2", Pages("W2", 300, 2048), {"update ad02 set zt=2 where rid='P1'"});
    EXPECT_EQ(refused.failure, forms::StoreFailure::Database);
    EXPECT_NE(refused.error.find("页面被拒绝"), std::string::npos) << refused.error;
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W2'"), "0");
    EXPECT_EQ(Value("select count(*) from ad03 where wid='W2'"), "0");
    EXPECT_EQ(Value("select zt from ad02 where wid='W0'"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "300");
}

// The size scanned archives have: 300 pages of 500 KB, one request of about 150 MB, with the service's
// memory held to about twice the record while it stores it.
TEST_F(RecordStoreService, AScannedArchiveOfThreeHundredLargePagesStoresWhole) {
    constexpr int kPages = 300;
    constexpr std::size_t kPageBytes = 500 * 1024;
    constexpr std::size_t kRecordBytes = kPages * kPageBytes;
    Start();
    ASSERT_EQ(Value("select count(*) from ad03"), "0");
    const std::size_t before = proctest::StatusBytes(m_server->Pid(), "VmRSS");
    ASSERT_GT(before, 0u);
    const forms::StoreOutcome stored = Store("W1", Pages("W1", kPages, kPageBytes));
    ASSERT_TRUE(stored.Stored()) << stored.error;
    const std::size_t peak = proctest::StatusBytes(m_server->Pid(), "VmHWM");
    EXPECT_EQ(Value("select count(*)||'/'||sum(length(sj)) from ad03 where wid='W1'"),
              std::to_string(kPages) + "/" + std::to_string(kRecordBytes));
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer freed blocks wait in its quarantine, so the peak tells nothing there.
    EXPECT_LT(peak, before + 2 * kRecordBytes + (32u << 20)) << "before " << before << ", peak " << peak;
#endif
    std::printf("service memory: %zu MB before, peak %zu MB for a record of %zu MB\n", before >> 20, peak >> 20,
                kRecordBytes >> 20);
}

// Clerks storing records larger together than the service's memory bound at the same moment, each from an
// address of its own: the records that have no room yet wait on their sockets (the service does not read
// them) and all are stored, none cut. The bound is scaled down from the default's 1 GiB and 146 MiB records.
TEST_F(RecordStoreService, RecordsLargerTogetherThanTheMemoryBoundAllStoreSideBySide) {
    constexpr int kClerks = 4;
    constexpr int kPages = 12;
    constexpr std::size_t kPageBytes = 2u << 20;
    m_server->AddSetting("MaxRequestBytes", std::to_string(32u << 20));
    m_server->AddSetting("MaxReplyBytes", std::to_string(8u << 20));
    m_server->AddSetting("MaxUnsentBytes", std::to_string(8u << 20));
    m_server->AddSetting("MaxHeldBytes", std::to_string(56u << 20));
    // The stores take the write turn one after another: the last waits for the three before it, which on a
    // busy machine under the address sanitizer is longer than a clerk's write waits by default. What this
    // test proves is that none is cut for memory.
    m_server->AddSetting("MaxWriteWaitSeconds", "240");
    Start();
    std::vector<std::string> replies(kClerks);
    std::vector<std::thread> clerks;
    for (int i = 0; i < kClerks; ++i) {
        clerks.emplace_back([&, i] {
            const std::string wid = "W" + std::to_string(i);
            RecordRows rows;
            // The record outlives the loop: its columns point into it.
            const auto record = Record(wid);
            for (const auto& [column, value] : record.Columns()) {
                rows.record.arrValues.emplace_back(std::string(column), *value);
            }
            rows.record.pBlob = std::make_shared<const wire::Bytes>(wire::Bytes(100, 'd'));
            for (int p = 0; p < kPages; ++p) {
                const std::string id = wid + "-F" + std::to_string(p);
                rows.arrFiles.push_back({{{"RID", "P1"},
                                          {"WID", wid},
                                          {"PID", "PAGE"},
                                          {"ID", id},
                                          {"WJM", id + ".jpg"},
                                          {"BZ", ""},
                                          {"LRR", "admin"},
                                          {"WJDX", std::to_string(kPageBytes)},
                                          {"RQ", "2024-05-06"}},
                                         std::make_shared<const wire::Bytes>(wire::Bytes(kPageBytes, 'p'))});
            }
            const std::optional<wire::Bytes> binary = wire::EncodeRecordRows(rows);
            net::Socket s = nettest::DialFrom(("127.0.0." + std::to_string(20 + i)).c_str(), m_server->Port());
            if (!binary || !nettest::SendText(s.Fd(), "214|" + std::to_string(wire::kProtocolVersion), *binary)) {
                replies[i] = "<not sent>";
                return;
            }
            wire::FrameParser parser(1u << 20);
            const std::optional<wire::FrameParser::Event> reply = nettest::Receive(s.Fd(), parser, 120000ms);
            replies[i] = reply ? reply->text : "<no reply>";
        });
    }
    for (std::thread& clerk : clerks) {
        clerk.join();
    }
    const std::string log = m_server->Log();
    for (int i = 0; i < kClerks; ++i) {
        EXPECT_EQ(replies[i], "215|1") << i;
        EXPECT_EQ(log.find("client 127.0.0." + std::to_string(20 + i) + " closed"), std::string::npos) << log;
    }
    // Asked on a connection of its own: on a busy machine the stores take longer than the service lets the
    // test's idle channel wait for its first request.
    net::Socket asker = nettest::Dial(m_server->Port());
    nettest::SendText(asker.Fd(), "206|select count(*)||'/'||sum(length(sj)) from ad03");
    wire::FrameParser parser(1u << 20);
    const std::optional<wire::FrameParser::Event> stored = nettest::Receive(asker.Fd(), parser, 30000ms);
    EXPECT_EQ(stored ? stored->text : "<no reply>",
              "207|" + std::to_string(kClerks * kPages) + "/" + std::to_string(kClerks * kPages * kPageBytes));
}

} // namespace
