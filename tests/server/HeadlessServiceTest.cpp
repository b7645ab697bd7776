// The real data service, headless on a free loopback port, asked over the wire.
#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "net/wire/Message.h"
#include "platform/text/Gbk.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/KilledWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using wire::Message;

// One connection to the service that asks and waits like the client does.
class Client {
public:
    explicit Client(int port) : m_socket(nettest::Dial(port)) {}
    bool IsConnected() const { return m_socket.IsValid(); }

    std::optional<Message> Ask(int command, const std::string& argument, wire::Bytes binary = {}) {
        std::string error;
        const std::optional<wire::Bytes> frame = wire::EncodeMessage({command, argument, std::move(binary)}, error);
        if (!frame || !nettest::WriteAll(m_socket.Fd(), *frame)) {
            return std::nullopt;
        }
        std::optional<wire::FrameParser::Event> event =
            nettest::Receive(m_socket.Fd(), m_parser, 10000ms * kSanitizerSlower);
        Message reply;
        if (!event || wire::DecodeMessage(event->text, std::move(event->binary), reply) != wire::DecodeResult::Ok) {
            return std::nullopt;
        }
        return reply;
    }
    std::string Text(int command, const std::string& argument, wire::Bytes binary = {}) {
        const std::optional<Message> reply = Ask(command, argument, std::move(binary));
        return reply ? reply->argument : std::string("<no reply>");
    }
    int Fd() const { return m_socket.Fd(); }

private:
    net::Socket m_socket;
    wire::FrameParser m_parser{1u << 26};
};

// The service's address-space size in bytes (VmSize), or 0 when it cannot be read.
std::size_t VirtualSize(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// The processor time the service has used, user and system.
std::chrono::milliseconds ProcessorTime(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stoll(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

class HeadlessServiceTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_server = std::make_unique<ServerProcess>(m_root / "service");
    }
    void TearDown() override {
        m_server.reset();
        ServerTest::TearDown();
    }
    void Start() { ASSERT_TRUE(m_server->Start()) << m_server->Log(); }

    std::unique_ptr<ServerProcess> m_server;
};

TEST_F(HeadlessServiceTest, OnlyTheSystemsStatementsOnItsTablesRun) {
    Start();
    Client c(m_server->Port());
    ASSERT_TRUE(c.IsConnected());
    struct Case {
        int command;
        const char* sql;
        const char* reply;
    } cases[] = {
        {wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('u1','市纪委','',0,1)", "1"},
        {wire::kQueryValue, "select mc from ad01 where id='u1'", "市纪委"},
        {wire::kExecute, "create table LSB_ZZCL (ID varchar(40), RID varchar(40))", "1"},
        {wire::kExecute, "insert into LSB_ZZCL (ID,RID) values ('1','u1')", "1"},
        {wire::kQueryValue, "select count(*) from LSB_ZZCL", "1"},
        {wire::kExecute, "alter table LSB_ZZCL rename to AD99", wire::kStatementRefused},
        {wire::kExecute, "drop table LSB_ZZCL", "1"},
        {wire::kOpenRecordset, "select * from al01", wire::kStatementRefused},
        {wire::kExecute, "delete from al01", wire::kStatementRefused},
        {wire::kQueryValue, "select sql from sqlite_master", ""},
        {wire::kExecute, "attach database '/tmp/velm-attach.db' as x", wire::kStatementRefused},
        {wire::kExecute, "pragma writable_schema=1", wire::kStatementRefused},
        {wire::kExecute, "create table AD04 (a int)", wire::kStatementRefused},
        {wire::kExecute, "drop table ad02", wire::kStatementRefused},
        {wire::kExecute, "create trigger t after insert on ad01 begin delete from ad02; end", wire::kStatementRefused},
        {wire::kExecute, "select 1; delete from ad01", wire::kStatementRefused},
        {wire::kExecuteBatch, "delete from ad03|delete from al01", wire::kStatementRefused},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.Text(k.command, k.sql), k.reply) << k.sql;
    }
    EXPECT_EQ(c.Text(wire::kQueryValue, "select count(*) from ad01"), "1");
    m_server->Stop();
    // The log tells who came and went, never what they asked.
    EXPECT_NE(m_server->Log().find("client 127.0.0.1 connected"), std::string::npos) << m_server->Log();
    EXPECT_EQ(m_server->Log().find("ad01"), std::string::npos) << m_server->Log();
    EXPECT_EQ(m_server->Log().find("市纪委"), std::string::npos) << m_server->Log();
}

TEST_F(HeadlessServiceTest, AFailingBlobStoreKeepsTheRow) {
    Start();
    Client c(m_server->Port());
    BlobRequest request;
    request.strPreStatement = "delete from at01 where tid='T1'";
    request.strRowQuery = "select * from at01 where 1=0";
    request.arrValues = {{"XH", "1"}, {"TID", "T1"}, {"TMC", "表一"}, {"QX", "0"}, {"LX", "0"}, {"TCRC", ""}};
    request.strBlobColumn = "SJ";
    ASSERT_EQ(c.Text(wire::kWriteBlob, BuildBlobRequest(request), {1, 2, 3}), "1");
    request.arrValues.push_back({"NOSUCH", "1"});
    const std::string failed = c.Text(wire::kWriteBlob, BuildBlobRequest(request), {4});
    EXPECT_EQ(failed.rfind("错误原因:", 0), 0u) << failed;
    EXPECT_EQ(c.Text(wire::kQueryValue, "select count(*) from at01 where tid='T1'"), "1");
    EXPECT_EQ(c.Text(wire::kWriteBlob, "a#b"), wire::kBlobPartsWrong);
    EXPECT_EQ(c.Text(wire::kWriteBlob, "a#b#c#d"), wire::kBlobPartsWrong);
}

TEST_F(HeadlessServiceTest, TheNewerProgramIsOfferedPartByPart) {
    Start();
    Client c(m_server->Port());
    const std::filesystem::path file = m_server->Folder() / "Component" / "VELM";
    EXPECT_EQ(c.Text(wire::kRequestUpdate, "4.7.1.0"), "0");
    struct Case {
        int file[4];
        const char* client;
        const char* reply;
    } cases[] = {
        {{4, 7, 0, 9}, "4.7.1.0", "0"},
        {{4, 7, 1, 0}, "4.7.1.0", "0"},
        {{4, 7, 1, 1}, "4.7.1.0", "1"},
        {{5, 0, 0, 0}, "4.7.1.0", "1"},
    };
    for (const Case& k : cases) {
        const version_stamp::Record record = version_stamp::MakeRecord(k.file[0], k.file[1], k.file[2], k.file[3]);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "ELF?" << std::string(reinterpret_cast<const char*>(&record), sizeof record);
        const std::optional<Message> reply = c.Ask(wire::kRequestUpdate, k.client);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, wire::kRequestUpdateReply);
        EXPECT_EQ(reply->argument, k.reply) << k.client;
        EXPECT_EQ(reply->binary.size(), std::strcmp(k.reply, "1") == 0 ? 4 + sizeof record : 0u);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "no stamp";
    EXPECT_EQ(c.Text(wire::kRequestUpdate, ""), "0");
}

TEST_F(HeadlessServiceTest, TwoClientsInterleavingTheirFramesEachGetTheirAnswer) {
    Start();
    Client a(m_server->Port());
    Client b(m_server->Port());
    ASSERT_EQ(a.Text(wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('a','甲','',0,1)"), "1");
    std::string error;
    const wire::Bytes frame = *wire::EncodeMessage({wire::kQueryValue, "select mc from ad01 where id='a'", {}}, error);
    nettest::WriteAll(a.Fd(), wire::Bytes(frame.begin(), frame.begin() + 20));
    EXPECT_EQ(b.Text(wire::kQueryValue, "select count(*) from ad01"), "1");
    nettest::WriteAll(a.Fd(), wire::Bytes(frame.begin() + 20, frame.end()));
    wire::FrameParser parser(1024);
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(a.Fd(), parser);
    ASSERT_TRUE(reply);
    Message message;
    ASSERT_EQ(wire::DecodeMessage(reply->text, {}, message), wire::DecodeResult::Ok);
    EXPECT_EQ(message.argument, "甲");
}

TEST_F(HeadlessServiceTest, PeersOutsideTheAllowListAreRefused) {
    m_server->AddSetting("AllowedClients", "10.0.0.0/8, 192.168.0.0/16");
    Start();
    Client c(m_server->Port());
    EXPECT_FALSE(c.Ask(wire::kQueryValue, "select 1"));
    m_server->Stop();
    EXPECT_NE(m_server->Log().find("refused 127.0.0.1"), std::string::npos) << m_server->Log();
}

TEST_F(HeadlessServiceTest, OneInstancePerUserAndTerminationEndsIt) {
    Start();
    ServerProcess second(m_root / "second", m_root / "service");
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsRunning());
    EXPECT_NE(second.Log().find("another instance is running"), std::string::npos) << second.Log();
    EXPECT_EQ(m_server->Stop(), 0);
    EXPECT_NE(m_server->Log().find("ended"), std::string::npos) << m_server->Log();
}

// The service writes its files whole as the programs do: a start removes what a killed writer left.
TEST_F(HeadlessServiceTest, AStartRemovesThePartialFileOfAKilledWriter) {
    const std::string target = (m_server->Folder() / "VELM.ini").string();
    const std::string partial =
        LeaveAKilledWriter(target, "[Settings]", (m_root / "service" / "home" / ".cache").string());
    ASSERT_TRUE(std::filesystem::exists(partial));
    Start();
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(HeadlessServiceTest, AListAddressThatIsNotARangeStopsTheStart) {
    m_server->AddSetting("AllowedClients", "127.0.0.1/40");
    EXPECT_FALSE(m_server->Start());
    EXPECT_NE(m_server->Log().find("AllowedClients"), std::string::npos) << m_server->Log();
}

// Pages enough for a join of four that runs far past any time limit.
void FillPages(Client& c) {
    std::string batch;
    for (int i = 0; i < 150; ++i) {
        batch += (i > 0 ? "|" : "") + std::string("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values ") +
                 "('R','W','P','" + std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)";
    }
    ASSERT_EQ(c.Text(wire::kExecuteBatch, batch), "1");
}

TEST_F(HeadlessServiceTest, ALongStatementHoldsNeitherReadersNorTheNextWriter) {
    // Longer than a write waits for the file by itself.
    m_server->AddSetting("MaxStatementSeconds", "6");
    Start();
    Client reader(m_server->Port());
    FillPages(reader);
    net::Socket heavy = nettest::Dial(m_server->Port());
    ASSERT_TRUE(nettest::SendText(
        heavy.Fd(), "200|update ad03 set bz='x' where id in (select a.id from ad03 a, ad03 b, ad03 c, ad03 d)"));
    const auto heavyAsked = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(200ms);

    EXPECT_EQ(reader.Text(wire::kQueryValue, "select count(*) from ad03"), "150");
    EXPECT_EQ(reader.Text(wire::kOpenRecordset, "select * from ad01").substr(0, 1), "1");
    EXPECT_FALSE(net::WaitReadable(heavy.Fd(), 0ms)) << "the readers waited for the long statement";
    // The next writer waits for its turn within its own time limit, which counts that wait: it asks halfway
    // through the long statement, so that the long one's end (late on a busy machine) leaves it seconds.
    std::this_thread::sleep_until(heavyAsked + 3s);
    Client writer(m_server->Port());
    EXPECT_EQ(writer.Text(wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('w','乙','',0,1)"), "1");

    wire::FrameParser parser(1024);
    const std::optional<wire::FrameParser::Event> stopped =
        nettest::Receive(heavy.Fd(), parser, 20000ms * kSanitizerSlower);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(text::GbkToUtf8(stopped->text).value_or(""), std::string("201|") + wire::kStatementTimedOut);
    EXPECT_EQ(reader.Text(wire::kQueryValue, "select mc from ad01 where id='w'"), "乙");
    EXPECT_EQ(reader.Text(wire::kQueryValue, "select count(*) from ad03 where bz='x'"), "0");
}

TEST_F(HeadlessServiceTest, TerminationBesideLongWritesAnswersThemAndEndsWithTheFileWhole) {
    Start();
    Client filler(m_server->Port());
    FillPages(filler);
    // One long write runs, two wait for their turn.
    std::vector<net::Socket> writers;
    for (int i = 0; i < 3; ++i) {
        writers.push_back(nettest::Dial(m_server->Port()));
        ASSERT_TRUE(nettest::SendText(writers.back().Fd(), "200|update ad03 set bz='" + std::to_string(i) +
                                                               "' where id in (select a.id from ad03 a, ad03 b, "
                                                               "ad03 c, ad03 d)"));
    }
    std::this_thread::sleep_for(300ms);

    // Long before any statement's own time is over, each is answered and the service has ended.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(m_server->Stop(), 0) << m_server->Log();
    const auto stopped = std::chrono::steady_clock::now() - asked;
    std::printf("the service ended %lld ms after SIGTERM\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(stopped).count()));
    EXPECT_LT(stopped, 20s);
    for (const net::Socket& writer : writers) {
        wire::FrameParser parser(1024);
        const std::optional<wire::FrameParser::Event> reply = nettest::Receive(writer.Fd(), parser, 1000ms);
        ASSERT_TRUE(reply);
        EXPECT_EQ(text::GbkToUtf8(reply->text).value_or(""), std::string("201|") + wire::kServiceStopping);
    }
    // Nothing of them stayed, and the file is a whole, plain file in the rollback journal.
    const std::string path = (m_server->Folder() / "data" / "TORVANData.db").string();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    char header[20] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    CAdoDatabase local;
    ASSERT_TRUE(
        local.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
        << local.m_strError;
    EXPECT_EQ(local.QueryValue("select count(*) from ad03 where bz<>''"), "0");
    EXPECT_EQ(local.QueryValue("select count(*) from ad03"), "150");
    EXPECT_EQ(local.QueryValue("PRAGMA integrity_check"), "ok");
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// A store of 4 MiB into at01 as the writer's request number i.
std::string StoreBlob(Client& writer, int i) {
    BlobRequest request;
    request.strRowQuery = "select * from at01 where 1=0";
    request.arrValues = {{"XH", std::to_string(i)},
                         {"TID", "T" + std::to_string(i)},
                         {"TMC", "表"},
                         {"QX", "0"},
                         {"LX", "0"},
                         {"TCRC", ""}};
    request.strBlobColumn = "SJ";
    return writer.Text(wire::kWriteBlob, BuildBlobRequest(request), wire::Bytes(4u << 20, std::uint8_t(i)));
}

// A reader that runs until its client goes (or for the service's longest statement time): its time on a busy
// machine is what the test gives it.
net::Socket StartLongReader(int port) {
    net::Socket reader = nettest::Dial(port);
    EXPECT_TRUE(nettest::SendText(reader.Fd(), std::to_string(wire::kQueryValue) +
                                                   "|select count(*) from ad03 a, ad03 b, ad03 c, ad03 d, ad03 e"));
    std::this_thread::sleep_for(200ms);
    return reader;
}

// Asks small questions until the log is at most `bytes` long (a reader called off leaves the log to the next
// request that ends as the last); the log's size at the end.
std::uintmax_t AskUntilTheLogIsWithin(Client& c, const std::string& wal, std::uintmax_t bytes) {
    std::uintmax_t left = FileSize(wal);
    for (int i = 0; i < 300 && left > bytes; ++i) {
        EXPECT_EQ(c.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
        std::this_thread::sleep_for(100ms);
        left = FileSize(wal);
    }
    return left;
}

TEST_F(HeadlessServiceTest, TheLogGrownBesideALongReaderIsEmptiedOnceItHasEndedAndTheStopIsQuick) {
    m_server->AddSetting("MaxStatementSeconds", "90");
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string path = (m_server->Folder() / "data" / "TORVANData.db").string();
    net::Socket reader = StartLongReader(m_server->Port());
    // The reader keeps every page written meanwhile in the log: 10 x 4 MiB, past what the log keeps (16 MiB).
    constexpr int kStores = 10;
    for (int i = 0; i < kStores; ++i) {
        ASSERT_EQ(StoreBlob(writer, i), "1");
    }
    const std::uintmax_t grown = FileSize(path + "-wal");
    EXPECT_GT(grown, 32u << 20) << "the reader did not hold the log";

    // Once the reader has ended (its client has gone), the log goes into the file and is cut back.
    reader.Close();
    const std::uintmax_t left = AskUntilTheLogIsWithin(writer, path + "-wal", 16u << 20);
    std::printf("the log: %ju MiB beside the reader, %ju KiB after it\n", grown >> 20, left >> 10);
    EXPECT_LE(left, 16u << 20);

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(m_server->Stop(), 0) << m_server->Log();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s * kSanitizerSlower);
    CAdoDatabase local;
    ASSERT_TRUE(
        local.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
        << local.m_strError;
    EXPECT_EQ(local.QueryValue("select count(*) from at01 where length(sj)=" + std::to_string(4u << 20)),
              std::to_string(kStores));
}

// The file alone, as a clerk copies a stopped service's file: a copy of it without anything beside it, opened
// by a plain SQLite client; the stores of StoreBlob it holds whole, or -1 when it cannot be read so.
int StoresInTheFileAlone(const std::filesystem::path& file, const std::filesystem::path& copyFolder) {
    std::filesystem::create_directories(copyFolder);
    const std::filesystem::path copy = copyFolder / file.filename();
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3* plain = nullptr;
    int count = -1;
    if (sqlite3_open_v2(copy.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "select count(*) from at01 where length(sj)=" + std::to_string(4u << 20);
        if (sqlite3_prepare_v2(plain, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(plain);
    return count;
}

// Whether the file is a plain file in the rollback journal (file format bytes 1, 1), with no log beside it.
void ExpectAPlainFileAlone(const std::string& path) {
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    char header[20] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
}

TEST_F(HeadlessServiceTest, AStopBesideLongReadersLeavesTheFileAloneWholeWithEveryAcknowledgedStore) {
    m_server->AddSetting("MaxStatementSeconds", "90");
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string path = (m_server->Folder() / "data" / "TORVANData.db").string();
    net::Socket reader = StartLongReader(m_server->Port());
    // Stores beside the reader until the log has just passed the gate's limit: the stop comes before the
    // reader is stopped for it, so the log it holds is longer than the limit when the service stops.
    int acknowledged = 0;
    std::uintmax_t grown = 0;
    for (; acknowledged < 40 && grown <= (64u << 20); ++acknowledged) {
        ASSERT_EQ(StoreBlob(writer, acknowledged), "1");
        grown = FileSize(path + "-wal");
    }
    ASSERT_GT(grown, 64u << 20) << "the reader did not hold the log";
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(m_server->Stop(), 0) << m_server->Log();
    const auto stopped = std::chrono::steady_clock::now() - asked;
    std::printf("stopped in %lld ms beside a log of %ju MiB\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(stopped).count()),
                grown >> 20);
    // Well within the unit's TimeoutStopSec (30 s).
    EXPECT_LT(stopped, 20s);
    ExpectAPlainFileAlone(path);
    EXPECT_EQ(StoresInTheFileAlone(path, m_root / "copy"), acknowledged);
}

TEST_F(HeadlessServiceTest, AStartAfterAKillPutsTheLogIntoTheFileBeforeServing) {
    m_server->AddSetting("MaxStatementSeconds", "90");
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string path = (m_server->Folder() / "data" / "TORVANData.db").string();
    net::Socket reader = StartLongReader(m_server->Port());
    constexpr int kStores = 8;
    for (int i = 0; i < kStores; ++i) {
        ASSERT_EQ(StoreBlob(writer, i), "1");
    }
    ASSERT_GT(FileSize(path + "-wal"), 24u << 20) << "the reader did not hold the log";
    m_server->Kill();
    // Started again and asked nothing: the log it found is in the file already, and the log is empty.
    Start();
    EXPECT_EQ(FileSize(path + "-wal"), 0u);
    EXPECT_EQ(m_server->Stop(), 0) << m_server->Log();
    ExpectAPlainFileAlone(path);
    EXPECT_EQ(StoresInTheFileAlone(path, m_root / "copy"), kStores);
}

TEST_F(HeadlessServiceTest, StoresGoOnWhileTheLogGrownBesideAReaderIsCopiedAfterItEnds) {
    m_server->AddSetting("MaxStatementSeconds", "90");
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string wal = (m_server->Folder() / "data" / "TORVANData.db-wal").string();
    net::Socket reader = StartLongReader(m_server->Port());
    // 12 stores beside the reader (48 MiB in the log), then its client goes, and stores go on for 3 s more
    // while the log it left is copied into the file: none is refused, and none waits for the copy.
    constexpr int kBeside = 12;
    std::optional<std::chrono::steady_clock::time_point> readerGone;
    std::chrono::steady_clock::duration longest{};
    int stores = 0;
    for (; !readerGone || std::chrono::steady_clock::now() - *readerGone < 3s; ++stores) {
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(StoreBlob(writer, stores), "1")
            << "store " << stores << " of a log of " << (FileSize(wal) >> 20) << " MiB";
        if (readerGone) {
            longest = std::max(longest, std::chrono::steady_clock::now() - asked);
        }
        if (stores + 1 == kBeside) {
            EXPECT_GT(FileSize(wal), 40u << 20) << "the reader did not hold the log";
            reader.Close();
            readerGone = std::chrono::steady_clock::now();
        }
    }
    std::printf("%d stores, the longest after the reader %lld ms\n", stores,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    // The log it left was copied meanwhile.
    EXPECT_LE(AskUntilTheLogIsWithin(writer, wal, 16u << 20), 16u << 20);
}

TEST_F(HeadlessServiceTest, ReadersOverlappingWithoutPauseBesideAWriterLeaveTheLogBounded) {
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string wal = (m_server->Folder() / "data" / "TORVANData.db-wal").string();
    // Three readers of a few hundredths of a second each (well under the gate's wait of a second also on a
    // machine at load 50), one after another on each connection and started apart: at every moment one of
    // them holds a view of the log.
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    // Joined however the test leaves, a failed assertion included: a thread left running ends the whole run.
    struct Readers {
        std::atomic<bool>& done;
        std::vector<std::thread> threads;
        ~Readers() {
            done = true;
            for (std::thread& t : threads) {
                if (t.joinable()) {
                    t.join();
                }
            }
        }
    } readersGuard{done, {}};
    std::vector<std::thread>& readers = readersGuard.threads;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            std::this_thread::sleep_for(r * 70ms);
            Client reader(m_server->Port());
            while (!done) {
                const std::string reply =
                    reader.Text(wire::kQueryValue, "select count(*) from ad03 a, ad03 b, ad03 c where c.ID < '12'");
                (reply == "540000" ? answered : failed)++;
            }
        });
    }
    std::this_thread::sleep_for(300ms);
    // 60 x 4 MiB: past the gate's limit (64 MiB) almost four times over.
    std::uintmax_t longest = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(StoreBlob(writer, i), "1") << i;
        longest = std::max(longest, FileSize(wal));
    }
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    std::printf("the log at most %ju MiB beside %d readers answered\n", longest >> 20, answered.load());
    EXPECT_EQ(failed, 0);
    EXPECT_GT(answered, 10);
    // The gate's limit, once doubled when the machine is so busy that no reader ended for the gate's whole
    // wait (it then takes them for a long one), and what the stores add while the running readers end; all
    // that is written is 240 MiB.
    EXPECT_LT(longest, 140u << 20);
}

TEST_F(HeadlessServiceTest, LongReadersOverlappingBesideAWriterAreStoppedAndToldAndTheLogStaysShort) {
    m_server->AddSetting("MaxStatementSeconds", "90");
    Start();
    Client writer(m_server->Port());
    FillPages(writer);
    const std::string wal = (m_server->Folder() / "data" / "TORVANData.db-wal").string();
    // Three joins that would run for hours, each asked again as soon as it is answered and started apart, so
    // that one of them always holds a view of the log: each is stopped and told why once the log has passed
    // its limit, however long the stores take to get there on a busy machine.
    std::atomic<bool> done{false};
    std::atomic<int> stopped{0};
    std::mutex wrongLock;
    std::vector<std::string> wrong;
    // Joined however the test leaves; the service's stop answers the joins still running.
    struct Readers {
        std::atomic<bool>& done;
        ServerProcess& server;
        std::vector<std::thread> threads;
        ~Readers() {
            done = true;
            server.Stop();
            for (std::thread& t : threads) {
                if (t.joinable()) {
                    t.join();
                }
            }
        }
    } readers{done, *m_server, {}};
    for (int r = 0; r < 3; ++r) {
        readers.threads.emplace_back([&, r] {
            std::this_thread::sleep_for(r * 300ms);
            net::Socket reader = nettest::Dial(m_server->Port());
            wire::FrameParser parser(1024);
            while (!done && nettest::SendText(reader.Fd(), std::string("206|select count(*) from ad03 a, ad03 b, "
                                                                       "ad03 c, ad03 d, ad03 e"))) {
                const std::optional<wire::FrameParser::Event> reply =
                    nettest::Receive(reader.Fd(), parser, 120000ms * kSanitizerSlower);
                const std::string text = reply ? text::GbkToUtf8(reply->text).value_or("") : "<no reply>";
                if (text == std::string("207|") + wire::kReadStopped) {
                    ++stopped;
                } else if (!done) {
                    const std::lock_guard<std::mutex> hold(wrongLock);
                    wrong.push_back(text);
                }
            }
        });
    }
    std::this_thread::sleep_for(1s);
    // 80 x 4 MiB: past the gate's limit five times over, and past 256 MiB in all.
    std::uintmax_t longest = 0;
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(StoreBlob(writer, i), "1") << i;
        longest = std::max(longest, FileSize(wal));
    }
    done = true;
    m_server->Stop();
    for (std::thread& t : readers.threads) {
        t.join();
    }
    std::printf("the log at most %ju MiB beside long readers, %d of them stopped\n", longest >> 20, stopped.load());
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " readers answered otherwise, the first: " << wrong.front();
    EXPECT_GE(stopped, 1);
    // The gate's limit and what a store or two adds while the readers are stopped and the log is copied.
    EXPECT_LT(longest, 256u << 20);
}

TEST_F(HeadlessServiceTest, TheFileIsKeptFromOtherProgramsWhileServedAndIsWholeAfterwards) {
    Start();
    Client c(m_server->Port());
    ASSERT_EQ(c.Text(wire::kExecute, "insert into ad01 (ID,MC,PID,LX,XH) values ('k','丙','',0,1)"), "1");
    const std::string path = (m_server->Folder() / "data" / "TORVANData.db").string();
    const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
    // As the program opens it in local mode.
    CAdoDatabase local;
    EXPECT_FALSE(local.Connect(kDbAccessOdbc, path, "", "Admin", password));
    EXPECT_NE(
        local.m_strError.find("文件已在使用中。使用者：VELMServer（进程 " + std::to_string(m_server->Pid()) + "）"),
        std::string::npos)
        << local.m_strError;
    // A second service on the same file (another user's folders, so not stopped as a second instance) is
    // refused and says who holds it; so is a plain SQLite client, reading or writing.
    ServerProcess second(m_root / "second");
    second.ShareFolder(m_server->Folder());
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsRunning());
    EXPECT_NE(second.ExitCode(), 0);
    EXPECT_NE(second.Log().find("VELMServer（进程 " + std::to_string(m_server->Pid()) + "）"), std::string::npos)
        << second.Log();
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const char* sql :
         {"select count(*) from ad01", "insert into ad01 (ID,MC,PID,LX,XH) values ('p','丁','',0,1)"}) {
        EXPECT_EQ(sqlite3_exec(plain, sql, nullptr, nullptr, nullptr), SQLITE_BUSY) << sql;
    }
    sqlite3_close(plain);

    EXPECT_EQ(m_server->Stop(), 0);
    // A plain file in the rollback journal (file format bytes 1, 1) that holds every change by itself.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    char header[20] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    ASSERT_TRUE(local.Connect(kDbAccessOdbc, path, "", "Admin", password)) << local.m_strError;
    EXPECT_EQ(local.QueryValue("select mc from ad01 where id='k'"), "丙");
    EXPECT_EQ(local.QueryValue("select count(*) from ad01 where id='p'"), "0");
}

// A small load: every reply arrives, matched to its request (the bigger run is in bench/).
TEST_F(HeadlessServiceTest, SeveralClientsAtOnceLoseNoReply) {
    Start();
    constexpr int kClients = 8;
    constexpr int kRequests = 50;
    std::atomic<int> matched{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            Client c(m_server->Port());
            for (int r = 0; r < kRequests; ++r) {
                const std::string value = std::to_string(i * 1000 + r);
                if (c.Text(wire::kQueryValue, "select '" + value + "' from as01") == value) {
                    ++matched;
                }
            }
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    EXPECT_EQ(matched.load(), kClients * kRequests);
}

TEST_F(HeadlessServiceTest, HeadersAloneCostTheServiceNothing) {
    constexpr std::size_t kMaxRequest = 80u << 20;
    m_server->AddSetting("MaxConnectionsPerAddress", "200");
#if !defined(__SANITIZE_ADDRESS__)
    // An ordinary memory limit: eighteen reservations of the request cap would pass it.
    m_server->LimitResource(RLIMIT_AS, rlim_t{1536} << 20);
#endif
    Start();
    Client good(m_server->Port());
    ASSERT_EQ(good.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
    const std::size_t before = VirtualSize(m_server->Pid());
    ASSERT_GT(before, 0u);

    std::vector<net::Socket> headers;
    for (int i = 0; i < 100; ++i) {
        headers.push_back(nettest::Dial(m_server->Port()));
        wire::Bytes header = nettest::HeaderClaiming(16, kMaxRequest - 1);
        header.insert(header.end(), {'2', '0', '8', '|'});
        ASSERT_TRUE(nettest::WriteAll(headers.back().Fd(), header));
    }
    // The service reads in turn: by the third answer after them every header has been read.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(good.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
        std::this_thread::sleep_for(100ms);
    }
    const std::size_t after = VirtualSize(m_server->Pid());
    EXPECT_LT(after, before + (64u << 20)) << "before " << before << ", after " << after;
    EXPECT_TRUE(m_server->IsRunning()) << m_server->Log();
}

// The service's peak resident memory in bytes (VmHWM), or 0 when it cannot be read.
std::size_t PeakResident(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

TEST_F(HeadlessServiceTest, EightHugeResultsAtOnceLeaveTheServiceServingWithinItsMemory) {
    Start();
    const std::size_t before = PeakResident(m_server->Pid());
    ASSERT_GT(before, 0u);
    // Each result is close to the largest reply: building eight at once would take about four times what
    // the service may hold. Those that do not fit are told so; the clients take what they are sent.
    constexpr int kClients = 8;
    std::vector<std::string> replies(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            net::Socket s = nettest::Dial(m_server->Port());
            if (!nettest::SendText(s.Fd(), "204|select zeroblob(500000000)")) {
                return;
            }
            const auto reply = nettest::ReceiveDropping(s.Fd(), 0, std::chrono::steady_clock::now() + 240s);
            replies[static_cast<std::size_t>(i)] =
                reply ? reply->first + ":" + std::to_string(reply->second > 500000000 ? 1 : 0) : "<no reply>";
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    int whole = 0;
    for (const std::string& reply : replies) {
        if (reply == "205|1:1") {
            ++whole;
        } else {
            EXPECT_EQ(reply, std::string("205|") + wire::kOutOfMemory + ":0");
        }
    }
    EXPECT_GE(whole, 1);
    Client after(m_server->Port());
    EXPECT_EQ(after.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
    std::printf("peak of the service: %zu MiB\n", PeakResident(m_server->Pid()) >> 20);
#if !defined(__SANITIZE_ADDRESS__)
    // Under twice the cap of unsent replies (just over the largest reply) and 256 MiB.
    const std::size_t unsentCap = (512u << 20) + wire::kHeaderSize + wire::kMaxTextSize + wire::kCrcSize;
    EXPECT_LT(PeakResident(m_server->Pid()), 2 * unsentCap + (256u << 20));
#endif
}

// Idle connections held open by the hundred, under a file limit below their number.
class CrowdedServiceTest : public HeadlessServiceTest {
protected:
    static constexpr int kIdle = 500;

    void StartCrowded() {
        m_server->LimitResource(RLIMIT_NOFILE, 256);
        Start();
        m_idle = nettest::OpenIdle(m_server->Port(), kIdle);
        // Let the service take what it will of them.
        std::this_thread::sleep_for(1s);
    }

    // The processor time the service uses over three seconds of doing nothing.
    std::chrono::milliseconds BusyWhileIdle() {
        const auto start = ProcessorTime(m_server->Pid());
        std::this_thread::sleep_for(3s);
        return ProcessorTime(m_server->Pid()) - start;
    }

    std::vector<net::Socket> m_idle;
};

TEST_F(CrowdedServiceTest, ManyConnectionsFromOneAddressLeaveOthersServed) {
    StartCrowded();
    EXPECT_LT(BusyWhileIdle(), 500ms);
    net::Socket other = nettest::DialFrom("127.0.0.2", m_server->Port());
    ASSERT_TRUE(other.IsValid());
    ASSERT_TRUE(nettest::SendText(other.Fd(), "206|select count(*) from ad01"));
    wire::FrameParser parser(1024);
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(other.Fd(), parser, 10000ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "207|0");
    m_server->Stop();
    EXPECT_NE(m_server->Log().find("refused 127.0.0.1: 32 connections from it already"), std::string::npos);
}

TEST_F(CrowdedServiceTest, AtTheCapANewClientTakesTheIdlestPlaceWithoutSpinning) {
    m_server->AddSetting("MaxConnectionsPerAddress", "1000");
    StartCrowded();
    EXPECT_LT(BusyWhileIdle(), 500ms);
    // The clients beyond the cap took the places of the idlest: the service turns them over and stays idle.
    Client late(m_server->Port());
    EXPECT_EQ(late.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
    Client other(m_server->Port());
    EXPECT_EQ(other.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
    EXPECT_EQ(late.Text(wire::kQueryValue, "select count(*) from ad01"), "0");
    m_server->Stop();
    // The file limit leaves room for fewer than the setting allows.
    EXPECT_NE(m_server->Log().find("at most 192 clients at once"), std::string::npos) << m_server->Log();
    EXPECT_NE(m_server->Log().find("closed: its place taken by a new client"), std::string::npos);
}

} // namespace
