// The client role of the data channel against a scripted service on a thread of its own.
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "net/channel/CDataChannel.h"
#include "net/update/UpdateImage.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/Recordset.h"
#include "platform/text/Gbk.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/WirePeer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using wire::Bytes;

// A service that takes connections one after the other and answers each request with the next scripted
// reply: frames to send (possibly none) for it.
class ScriptedService {
public:
    struct Answer {
        std::vector<std::pair<std::string, Bytes>> frames;
        bool close = false; // close the connection instead of (after) answering
        std::chrono::milliseconds delay{0};
    };

    ScriptedService() {
        net::ListenFailure failure{};
        m_listener = net::ListenTcp("127.0.0.1", 0, 8, failure);
        m_port = net::LocalPort(m_listener.Fd());
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedService() {
        m_stop = true;
        m_thread.join();
    }

    int Port() const { return m_port; }
    void Script(Answer answer) {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(answer));
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int Connections() const { return m_connections.load(); }

private:
    void Run() {
        while (!m_stop) {
            if (!net::WaitReadable(m_listener.Fd(), 50ms)) {
                continue;
            }
            net::Socket client = net::AcceptTcp(m_listener);
            if (!client.IsValid()) {
                continue;
            }
            ++m_connections;
            net::SetNonBlocking(client.Fd(), false);
            Serve(client);
        }
    }

    void Serve(net::Socket& client) {
        wire::FrameParser parser(1u << 20);
        while (!m_stop) {
            std::optional<wire::FrameParser::Event> request = parser.Next();
            if (!request) {
                if (!net::WaitReadable(client.Fd(), 100ms)) {
                    continue;
                }
                std::uint8_t buffer[65536];
                const long n = net::ReadSome(client.Fd(), buffer, sizeof buffer);
                if (n <= 0) {
                    return; // the client closed
                }
                parser.Feed(buffer, static_cast<std::size_t>(n));
                continue;
            }
            Answer answer;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request->text);
                if (!m_script.empty()) {
                    answer = std::move(m_script.front());
                    m_script.pop_front();
                }
            }
            std::this_thread::sleep_for(answer.delay);
            for (const auto& [text, binary] : answer.frames) {
                nettest::SendText(client.Fd(), text::Utf8ToGbk(text).value_or(text), binary);
            }
            if (answer.close) {
                return;
            }
        }
    }

    net::Socket m_listener;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::deque<Answer> m_script;
    std::vector<std::string> m_requests;
};

// Runs work where it is asked, as the program's runner does (a worker on a thread of its own), and notes
// what it was asked to run.
class RecordingRunner final : public ui::WorkRunner {
public:
    std::vector<std::pair<std::string, bool>> runs; // text, on a worker

protected:
    void Execute(const std::string& text, bool onWorker, const ui::WorkBody& body, std::chrono::milliseconds) override {
        runs.emplace_back(text, onWorker);
        ui::NoWorkMonitor quiet;
        if (onWorker) {
            std::thread([&] { body(quiet); }).join();
        } else {
            body(quiet);
        }
    }
};

struct Owner : ChannelOwner {
    ui::WorkRunner& Runner() override { return runner; }
    RecordingRunner runner;
    void OnServerConnected() override { ++connected; }
    void OnServerConnectFailed() override { ++failed; }
    void OnServerDisconnected() override { ++disconnected; }
    int connected = 0;
    int failed = 0;
    int disconnected = 0;
};

class DataChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::EnsureCoreApp();
        m_channel.SetReplyTimeouts(5000ms, 5000ms);
        m_channel.Connect(m_owner, "127.0.0.1", m_service.Port());
        ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.connected == 1; }));
        ASSERT_TRUE(m_channel.IsConnected());
    }

    static ScriptedService::Answer Reply(std::string text, Bytes binary = {}) {
        return ScriptedService::Answer{{{std::move(text), std::move(binary)}}, false};
    }

    ScriptedService m_service;
    Owner m_owner;
    CDataChannel m_channel;
};

TEST_F(DataChannelTest, RepliesOneAndTextsBecomeTheResultAndTheError) {
    m_service.Script(Reply("201|1"));
    EXPECT_TRUE(m_channel.Execute("delete from ad03"));
    EXPECT_EQ(m_channel.m_strError, "");
    m_service.Script(Reply("201|错误原因:没有这个表"));
    EXPECT_FALSE(m_channel.Execute("delete from nosuch"));
    EXPECT_EQ(m_channel.m_strError, "错误原因:没有这个表");
    EXPECT_EQ(m_channel.m_strStatus, "错误原因:没有这个表");
    m_service.Script(Reply("207|42"));
    EXPECT_EQ(m_channel.QueryValue("select count(*) from ad01"), "42");
    EXPECT_EQ(m_channel.m_strError, "");
    // Frames of other numbers are no answer; the wait goes on to the right one.
    m_service.Script(ScriptedService::Answer{{{"201|1", {}}, {"207|x", {}}, {"203|1", {}}}, false});
    EXPECT_TRUE(m_channel.ExecuteBatch({"delete from ad01", "", "delete from ad02|x"}));
    EXPECT_EQ(m_service.Requests().back(), "202|delete from ad01|delete from ad02%7Cx");
    EXPECT_EQ(m_service.Requests().front(), "200|delete from ad03");
}

TEST_F(DataChannelTest, RecordsetComesFromTheImageAndAOneWithoutAReadableImageFails) {
    ado::RecordsetPtr source = ado::Recordset::Create();
    nettest::Folder folder;
    CAdoDatabase db;
    nettest::OpenSystemDatabase(db, folder.File("d.db"));
    ASSERT_TRUE(db.Execute("insert into ad01 (ID,MC,PID,LX,XH) values ('a','甲','',0,1)"));
    ASSERT_TRUE(db.OpenRecordset("select id, mc from ad01", source));
    ado::Bytes image;
    ASSERT_TRUE(source->Save(image));

    m_service.Script(Reply("205|1", image));
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(m_channel.OpenRecordset("select id, mc from ad01", rs));
    EXPECT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetCollect("mc").AsText(), "甲");

    for (const Bytes& bad : {Bytes(), Bytes{1, 2, 3}}) {
        m_service.Script(Reply("205|1", bad));
        ado::RecordsetPtr empty = ado::Recordset::Create();
        EXPECT_FALSE(m_channel.OpenRecordset("select * from ad01", empty));
        EXPECT_EQ(m_channel.m_strError, "错误原因:记录集数据无法读取");
    }
}

TEST_F(DataChannelTest, ATimeOutMakesANewConnectionSoTheLateReplyAnswersNothing) {
    // The first request is answered only after its wait has ended.
    m_channel.SetReplyTimeouts(400ms, 400ms);
    m_service.Script(ScriptedService::Answer{{{"201|1", {}}}, false, 800ms});
    EXPECT_FALSE(m_channel.Execute("update ad01 set xh=1"));
    EXPECT_EQ(m_channel.m_strError, "等待超时...");
    EXPECT_EQ(m_channel.m_strStatus, "等待超时...");
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.connected == 2; }));

    m_channel.SetReplyTimeouts(5000ms, 5000ms);
    m_service.Script(Reply("201|错误原因:second"));
    EXPECT_FALSE(m_channel.Execute("update ad01 set xh=2"));
    EXPECT_EQ(m_channel.m_strError, "错误原因:second");
    EXPECT_EQ(m_service.Connections(), 2);
    m_channel.SetReplyTimeouts(400ms, 400ms);

    // QueryValue leaves the error text alone on a time-out.
    m_service.Script(ScriptedService::Answer{{}, false});
    EXPECT_EQ(m_channel.QueryValue("select 1"), "");
    EXPECT_EQ(m_channel.m_strError, "");
    EXPECT_EQ(m_channel.m_strStatus, "等待超时...");
}

TEST_F(DataChannelTest, WithoutAConnectionNothingIsSentAndAClosedConnectionIsTold) {
    m_service.Script(ScriptedService::Answer{{}, true});
    EXPECT_FALSE(m_channel.Execute("delete from ad02"));
    EXPECT_EQ(m_channel.m_strError, "服务器连接已断开");
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.disconnected == 1; }));
    EXPECT_FALSE(m_channel.IsConnected());
    EXPECT_FALSE(m_channel.WriteBlob("#select * from ad03 where 1=0#SJ", nullptr));
    EXPECT_EQ(m_channel.m_strError, "内容发送失败");
    // The failed send makes a new connection.
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.connected == 2; }));
    // A request no frame can carry is refused before anything is sent; the connection stays.
    m_channel.SetLimits(16, 1u << 20);
    const std::vector<std::uint8_t> blob(17, 1);
    EXPECT_FALSE(m_channel.WriteBlob("#select * from ad03 where 1=0#SJ", &blob));
    EXPECT_EQ(m_channel.m_strError, "错误原因:数据帧超过允许的长度");
    EXPECT_FALSE(m_channel.Execute(std::string(70000, ' ')));
    EXPECT_EQ(m_channel.m_strError, "错误原因:请求文本超过65535字节");
    EXPECT_TRUE(m_channel.IsConnected());
    const std::size_t requests = m_service.Requests().size();
    m_service.Script(Reply("201|1"));
    EXPECT_TRUE(m_channel.Execute("delete from ad03"));
    EXPECT_EQ(m_service.Requests().size(), requests + 1);
}

TEST_F(DataChannelTest, TheServicesRefusalInPlaceOfAValueIsToldAndNoValue) {
    for (const char* refusal : {wire::kOutOfMemory, wire::kReadStopped, wire::kStatementTimedOut}) {
        m_service.Script(Reply(std::string("207|") + refusal));
        EXPECT_EQ(m_channel.QueryValue("select count(*) from ad01"), "") << refusal;
        EXPECT_EQ(m_channel.m_strError, refusal);
    }
    // A value is a value however it reads.
    m_service.Script(Reply("207|错误原因"));
    EXPECT_EQ(m_channel.QueryValue("select mc from ad01"), "错误原因");
    EXPECT_EQ(m_channel.m_strError, "");
}

TEST_F(DataChannelTest, AServiceWithNoRoomForTheConnectionSaysWhichCapItMet) {
    const std::string reason = "连接数超过限制：同一地址最多32个连接";
    // Also where the reply is a value, the refusal is no value.
    m_service.Script(ScriptedService::Answer{{{"207|" + reason, {}}}, true});
    EXPECT_EQ(m_channel.QueryValue("select count(*) from ad01"), "");
    EXPECT_EQ(m_channel.m_strStatus, reason);
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_owner.disconnected == 1; }));
    EXPECT_FALSE(m_channel.IsConnected());
}

TEST_F(DataChannelTest, AnOfferedProgramIsStagedOnlyWhenItPassesItsChecks) {
    nettest::Folder folder;
    const update::KeyPair pair = update::GenerateKeyPair().value();
    const version_stamp::Record record = version_stamp::MakeRecord(4, 7, 2, 0);
    Bytes program(64 + sizeof record, 0x90);
    std::memcpy(program.data() + 64, &record, sizeof record);
    const Bytes image = update::SignImage(program, pair.privateKey).value();
    const std::string staged = folder.File("Temp/VELM");
    m_channel.SetUpdateTarget({staged, "4.7.1.0", update::ToHex(pair.publicKey)});

    Bytes flipped = image;
    flipped[3] ^= 1;
    m_service.Script(Reply("211|1", flipped));
    EXPECT_FALSE(m_channel.RequestUpdate("4.7.1.0"));
    EXPECT_EQ(m_channel.UpdateRefusal(), "升级文件签名无效，已拒绝升级！");
    EXPECT_FALSE(std::filesystem::exists(staged));

    m_service.Script(Reply("211|0"));
    EXPECT_FALSE(m_channel.RequestUpdate("4.7.1.0"));
    EXPECT_EQ(m_channel.UpdateRefusal(), "");

    m_owner.runner.runs.clear();
    m_service.Script(Reply("211|1", image));
    EXPECT_TRUE(m_channel.RequestUpdate("4.7.1.0"));
    std::ifstream in(staged, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), image);
    EXPECT_EQ(m_service.Requests().back(), "210|4.7.1.0");
    // Checking and writing a program of many megabytes is no work for the window thread.
    const std::pair<std::string, bool> worker{CDataChannel::kUpdateWait, true};
    EXPECT_NE(std::find(m_owner.runner.runs.begin(), m_owner.runner.runs.end(), worker), m_owner.runner.runs.end());
}

} // namespace

namespace {

RecordRows SmallRecord() {
    RecordRows rows;
    rows.record = {{{"WID", "W1"}}, std::make_shared<const Bytes>(Bytes{'d'})};
    rows.arrFiles = {{{{"ID", "F1"}}, std::make_shared<const Bytes>(Bytes{'p'})}};
    return rows;
}

// The service's version is asked once per connection, together with an empty query that any service answers.
TEST_F(DataChannelTest, ARecordGoesAsOneRequestAfterTheServiceNamedItsVersionOnce) {
    m_service.Script(Reply("213|2"));
    m_service.Script(Reply("207|"));
    // Files whose columns differ cannot be put into one image: nothing of the record is sent.
    RecordRows uneven = SmallRecord();
    uneven.arrFiles.push_back({{}, std::make_shared<const Bytes>(Bytes{'q'})});
    EXPECT_FALSE(m_channel.WriteRecord(uneven, nullptr));
    EXPECT_EQ(m_channel.m_strError, "错误原因:档案数据无法组成请求");
    // The answer to the empty query was taken with the version: it answers no later query.
    m_service.Script(Reply("207|42"));
    EXPECT_EQ(m_channel.QueryValue("select count(*) from ad01"), "42");
    m_service.Script(Reply("215|1"));
    ASSERT_TRUE(m_channel.WriteRecord(SmallRecord(), nullptr)) << m_channel.m_strError;
    m_service.Script(Reply("215|错误原因：refused"));
    EXPECT_FALSE(m_channel.WriteRecord(SmallRecord(), nullptr));
    EXPECT_EQ(m_channel.m_strError, "错误原因：refused");
    EXPECT_EQ(m_service.Requests(),
              (std::vector<std::string>{"212", "206", "206|select count(*) from ad01", "214|2", "214|2"}));
}

// A store refused for the service's load goes again after a back-off while the window paints; the clerk is
// told only when every try was refused.
TEST_F(DataChannelTest, ARecordRefusedForLoadIsSentAgainAndFailsOnlyWhenEveryTryIsRefused) {
    const std::string busy = std::string("215|") + wire::kDatabaseBusy;
    m_service.Script(Reply("213|2"));
    m_service.Script(Reply("207|"));
    m_service.Script(Reply(busy));
    m_service.Script(Reply(std::string("215|") + wire::kOutOfMemory));
    m_service.Script(Reply("215|1"));
    ASSERT_TRUE(m_channel.WriteRecord(SmallRecord(), nullptr)) << m_channel.m_strError;
    EXPECT_EQ(m_service.Requests().size(), 5u);
    for (int i = 0; i < CDataChannel::kStoreTries; ++i) {
        m_service.Script(Reply(busy));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_channel.WriteRecord(SmallRecord(), nullptr));
    EXPECT_EQ(m_channel.m_strError, wire::kDatabaseBusy);
    EXPECT_EQ(m_service.Requests().size(), 5u + CDataChannel::kStoreTries);
    // 0.5 + 1 + 2 + 4 seconds between the tries.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 7500ms);
    const std::size_t waits = std::count(m_owner.runner.runs.begin(), m_owner.runner.runs.end(),
                                         std::make_pair(std::string(CDataChannel::kWaitingForReply), false));
    EXPECT_GE(waits, 2u + CDataChannel::kStoreTries - 1);
}

// A service of the first version drops the unknown request and answers only the empty query: the client
// knows at once and sends nothing of the record.
TEST_F(DataChannelTest, AServiceWithoutRecordsIsToldApartByItsVersion) {
    m_service.Script(ScriptedService::Answer{});
    m_service.Script(Reply("207|"));
    EXPECT_FALSE(m_channel.WriteRecord(SmallRecord(), nullptr));
    EXPECT_EQ(m_channel.m_strError, "数据服务版本过低，请升级数据服务");
    EXPECT_FALSE(m_channel.WriteRecord(SmallRecord(), nullptr));
    EXPECT_EQ(m_service.Requests(), (std::vector<std::string>{"212", "206"}));
    EXPECT_TRUE(m_channel.IsConnected());
}

} // namespace
