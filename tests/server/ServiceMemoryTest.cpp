// The real data service's memory under frames that stop, close or fill its account, and under well-formed
// requests together: its resident size held to its bound, and the good clients answered truly and in time.
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "net/wire/Message.h"
#include "platform/text/Gbk.h"
#include "tests/common/system/ProcStatus.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1u << 20;

long long Ms(Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// One request on the connection and its reply's text (GBK decoded), waited for up to the time given.
std::string Ask(int fd, const std::string& text, const wire::Bytes& binary, std::chrono::milliseconds wait) {
    if (!nettest::SendText(fd, text, binary)) {
        return "<not sent>";
    }
    wire::FrameParser parser(64 * kMiB);
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(fd, parser, wait);
    return reply ? text::GbkToUtf8(reply->text).value_or("<not GBK>") : "<no reply>";
}

// Writes the bytes at about `rate` bytes a second (0: as fast as the peer takes them) until all are sent,
// the time is over or `stop` is set; false when the peer refused them.
bool Trickle(int fd, const wire::Bytes& bytes, std::size_t rate, Clock::time_point until,
             const std::atomic<bool>& stop) {
    const Clock::time_point start = Clock::now();
    for (std::size_t sent = 0; sent < bytes.size() && !stop && Clock::now() < until;) {
        if (rate > 0) {
            std::this_thread::sleep_until(std::min(until, start + std::chrono::microseconds(sent * 1000000 / rate)));
        }
        if (!net::WaitWritable(fd, 50ms)) {
            continue;
        }
        const std::size_t piece = rate > 0 ? std::min<std::size_t>(bytes.size() - sent, 4096) : bytes.size() - sent;
        const long n = ::send(fd, bytes.data() + sent, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == net::kIoError) {
            return false;
        }
        sent += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

// A store into at01 (its bytes go with it), as a clerk's record goes; its text is ASCII, as the frame carries it.
std::string StoreRequest(const std::string& tid) {
    BlobRequest request;
    request.strPreStatement = "delete from at01 where tid='" + tid + "'";
    request.strRowQuery = "select * from at01 where 1=0";
    request.arrValues = {{"XH", "1"}, {"TID", tid}, {"TMC", "record"}, {"QX", "0"}, {"LX", "0"}, {"TCRC", ""}};
    request.strBlobColumn = "SJ";
    return std::to_string(wire::kWriteBlob) + "|" + BuildBlobRequest(request);
}

// Threads joined however the test leaves (a thread left running ends the whole run).
struct Threads {
    std::atomic<bool>& stop;
    std::vector<std::thread> all;
    ~Threads() {
        stop = true;
        for (std::thread& t : all) {
            if (t.joinable()) {
                t.join();
            }
        }
    }
};

class ServiceMemoryTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_server = std::make_unique<ServerProcess>(m_root / "service");
    }
    void TearDown() override {
        m_server.reset();
        ServerTest::TearDown();
    }
    void Start() {
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        m_base = proctest::StatusBytes(static_cast<pid_t>(m_server->Pid()), "VmHWM");
        ASSERT_GT(m_base, 0u);
    }
    std::size_t Peak() const { return proctest::StatusBytes(static_cast<pid_t>(m_server->Pid()), "VmHWM"); }

    std::unique_ptr<ServerProcess> m_server;
    std::size_t m_base = 0;
};

TEST_F(ServiceMemoryTest, HeaderBombsAndPartialFramesClosedAtOnceCostOnlyWhatArrived) {
    m_server->AddSetting("MaxConnectionsPerAddress", "1000");
    Start();
    std::atomic<bool> stop{false};
    Threads threads{stop, {}};
    // A good client asks for the update offer all the while.
    std::atomic<long long> longest{0};
    std::atomic<int> good{0};
    threads.all.emplace_back([&] {
        net::Socket s = nettest::DialFrom("127.0.0.200", m_server->Port());
        while (!stop) {
            const Clock::time_point asked = Clock::now();
            const std::string reply = Ask(s.Fd(), "210|0.0.0.1", {}, 20s);
            longest = std::max(longest.load(), Ms(Clock::now() - asked));
            good += reply == "211|0" ? 1 : 0;
            std::this_thread::sleep_for(20ms);
        }
    });
    // Rounds of headers that declare a record of 250 MiB and one byte of it, each closed at once, and of frames
    // that send 6 MiB of such a record and close: from many addresses, far more than the account holds.
    wire::Bytes bomb = nettest::HeaderClaiming(4, 250 * kMiB + 1);
    bomb.insert(bomb.end(), {'2', '1', '4', '|', 'x'});
    wire::Bytes partial = nettest::HeaderClaiming(4, 200 * kMiB);
    partial.insert(partial.end(), {'2', '1', '4', '|'});
    partial.resize(partial.size() + 6 * kMiB, 'p');
    const Clock::time_point until = Clock::now() + 60s;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> partials;
        for (int i = 0; i < 8; ++i) {
            partials.emplace_back([&, i] {
                net::Socket s =
                    nettest::DialFrom(("127.0.2." + std::to_string(1 + i + 8 * round)).c_str(), m_server->Port());
                (void)Trickle(s.Fd(), partial, 0, std::min(until, Clock::now() + 10s), stop);
            });
        }
        for (int i = 0; i < 600; ++i) {
            net::Socket s = nettest::DialFrom(("127.0.1." + std::to_string(1 + i % 200)).c_str(), m_server->Port());
            ASSERT_TRUE(s.IsValid());
            (void)::send(s.Fd(), bomb.data(), bomb.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        for (std::thread& t : partials) {
            t.join();
        }
    }
    // What it held goes at once: a while after, the service holds what it held before.
    std::this_thread::sleep_for(2s);
    stop = true;
    for (std::thread& t : threads.all) {
        t.join();
    }
    const std::size_t peak = Peak();
    const std::size_t after = proctest::StatusBytes(static_cast<pid_t>(m_server->Pid()), "VmRSS");
    std::printf("header bombs: resident %zu MiB before, peak %zu MiB, %zu MiB after; \"210\" at most %lld ms\n",
                m_base / kMiB, peak / kMiB, after / kMiB, longest.load());
    EXPECT_TRUE(m_server->IsRunning()) << m_server->Log();
    EXPECT_GT(good, 0);
    // Answered within seconds all the while, far from a client's time-out.
    EXPECT_LT(longest, 5000 * kSanitizerSlower);
#if !defined(__SANITIZE_ADDRESS__)
    // What arrived, at most a few steps of the frames' buffers each: far below one frame's declared size.
    EXPECT_LT(peak, m_base + 160 * kMiB);
    EXPECT_LT(after, m_base + 64 * kMiB);
#endif
}

// A service whose memory account is 256 MiB, with requests of at most 64 MiB.
void SmallAccount(ServerProcess& server) {
    server.AddSetting("MaxRequestBytes", std::to_string(64 * kMiB));
    server.AddSetting("MaxReplyBytes", std::to_string(64 * kMiB));
    server.AddSetting("MaxUnsentBytes", std::to_string(64 * kMiB));
    server.AddSetting("MaxHeldBytes", std::to_string(256 * kMiB));
    server.AddSetting("MaxConnectionsPerAddress", "100");
}

struct FillRow {
    const char* name;
    int senders;
    std::size_t rate; // bytes a second each sends of its frame (0: its header alone)
};

void PrintTo(const FillRow& row, std::ostream* out) {
    *out << row.name;
}

class AccountFilledTest : public ServiceMemoryTest, public testing::WithParamInterface<FillRow> {};

TEST_P(AccountFilledTest, AClerkIsAnsweredTrulyAndItsRecordStoredWithinItsWait) {
    SmallAccount(*m_server);
    Start();
    // Frames of 64 MiB each that fill the account to its last byte between them (four have room), fed slowly
    // or not at all.
    const std::size_t binary = 64 * kMiB - wire::kHeaderSize - 4 - wire::kCrcSize;
    wire::Bytes frame = nettest::HeaderClaiming(4, binary);
    frame.insert(frame.end(), {'2', '0', '8', '|'});
    frame.resize(frame.size() + binary + wire::kCrcSize, 's');
    std::vector<net::Socket> held;
    std::atomic<bool> stop{false};
    Threads senders{stop, {}};
    for (int i = 0; i < GetParam().senders; ++i) {
        held.push_back(nettest::DialFrom(("127.0.6." + std::to_string(1 + i)).c_str(), m_server->Port()));
        ASSERT_TRUE(held.back().IsValid());
        if (GetParam().rate == 0) {
            ASSERT_TRUE(nettest::WriteAll(held.back().Fd(), wire::Bytes(frame.begin(), frame.begin() + 16)));
        } else {
            senders.all.emplace_back(
                [&, fd = held.back().Fd()] { (void)Trickle(fd, frame, GetParam().rate, Clock::now() + 60s, stop); });
        }
    }
    std::this_thread::sleep_for(1s);

    // The clerk's short question is answered with its value, never an empty one.
    net::Socket clerk = nettest::DialFrom("127.0.0.50", m_server->Port());
    EXPECT_EQ(Ask(clerk.Fd(), "206|select 42", {}, 10s), "207|42");
    // A record of 5 MiB, sent as VELM sends it: stored well within VELM's wait of 40 seconds.
    const Clock::time_point asked = Clock::now();
    const std::string stored = Ask(clerk.Fd(), StoreRequest("R1"), wire::Bytes(5 * kMiB, 'r'), 40s);
    const Clock::duration took = Clock::now() - asked;
    std::printf("%s: the clerk's record of 5 MiB stored in %lld ms\n", GetParam().name, Ms(took));
    EXPECT_EQ(stored, "209|1");
    EXPECT_LT(took, 30s);
    EXPECT_EQ(Ask(clerk.Fd(), "206|select count(*) from at01 where tid='R1'", {}, 10s), "207|1");
    stop = true;
    m_server->Stop();
    EXPECT_NE(m_server->Log().find("too slow over a frame while others wait for room"), std::string::npos)
        << m_server->Log();
}

INSTANTIATE_TEST_SUITE_P(Table, AccountFilledTest,
                         testing::Values(FillRow{"four slow senders", 4, 70000},
                                         FillRow{"sixty-four headers alone", 64, 0}),
                         [](const testing::TestParamInfo<FillRow>& row) {
                             return std::string(row.param.rate == 0 ? "HeadersAlone" : "SlowSenders");
                         });

TEST_F(ServiceMemoryTest, WellFormedRequestsTogetherStayWithinTheBound) {
    // The account (512 MiB), SQLite's heap (the largest reply, 128 MiB, and 64 MiB of caches); replies unsent
    // up to the account.
    m_server->AddSetting("MaxRequestBytes", std::to_string(64 * kMiB));
    m_server->AddSetting("MaxReplyBytes", std::to_string(128 * kMiB));
    m_server->AddSetting("MaxUnsentBytes", std::to_string(512 * kMiB));
    m_server->AddSetting("MaxHeldBytes", std::to_string(512 * kMiB));
    m_server->AddSetting("MaxStatementSeconds", "20");
    // A newer program of 48 MB to offer.
    {
        const version_stamp::Record record = version_stamp::MakeRecord(9, 9, 9, 9);
        std::ofstream out(m_server->Folder() / "Component" / "VELM", std::ios::binary);
        const std::string body(48000000, 'v');
        out << body << std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }
    Start();
    const std::size_t bound = m_base + (512 + 128 + 64) * kMiB;
    {
        net::Socket seed = nettest::DialFrom("127.0.0.1", m_server->Port());
        std::string batch = "202|";
        for (int i = 0; i < 150; ++i) {
            batch += (i > 0 ? "|" : "") + std::string("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) ") +
                     "values ('R','W','P','" + std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)";
        }
        ASSERT_EQ(Ask(seed.Fd(), batch, {}, 30s), "203|1");
    }
    std::atomic<bool> stop{false};
    std::mutex wrongLock;
    std::vector<std::string> wrong;
    const auto note = [&](const std::string& who, const std::string& reply) {
        const std::lock_guard<std::mutex> hold(wrongLock);
        wrong.push_back(who + ": " + reply);
    };
    Threads clients{stop, {}};
    const Clock::time_point until = Clock::now() + 180s * kSanitizerSlower;
    // Long joins each carrying a binary part of 16 MiB that nothing reads.
    std::vector<net::Socket> carriers;
    for (int i = 0; i < 6; ++i) {
        carriers.push_back(nettest::DialFrom(("127.0.3." + std::to_string(1 + i)).c_str(), m_server->Port()));
        ASSERT_TRUE(nettest::SendText(carriers.back().Fd(), "206|select count(*) from ad03 a, ad03 b, ad03 c, ad03 d",
                                      wire::Bytes(16 * kMiB, 'u')));
    }
    // Huge results, taken slowly by their clients while the rest comes.
    const auto results = [&](const std::string& address, int rounds, const std::string& sql, std::size_t size,
                             std::size_t rate) {
        clients.all.emplace_back([&, address, rounds, sql, size, rate] {
            net::Socket s = nettest::DialFrom(address.c_str(), m_server->Port(), 65536);
            for (int r = 0; r < rounds; ++r) {
                if (!nettest::SendText(s.Fd(), "204|" + sql)) {
                    return note(address, "<not sent>");
                }
                const auto reply = nettest::ReceiveDropping(s.Fd(), rate, until);
                if (!reply || !((reply->first == "205|1" && reply->second > size) ||
                                reply->first == std::string("205|") + wire::kOutOfMemory)) {
                    return note(address, reply ? reply->first : "<no reply>");
                }
            }
        });
    };
    for (int i = 0; i < 6; ++i) {
        results("127.0.4." + std::to_string(1 + i), 1, "select zeroblob(60000000)", 60000000, 4 * kMiB);
    }
    std::this_thread::sleep_for(3s);
    // Old clients taking the newer program slowly, each from an address of its own: more than the account
    // holds of it beside the results.
    for (int i = 0; i < 12; ++i) {
        clients.all.emplace_back([&, i] {
            net::Socket s = nettest::DialFrom(("127.0.7." + std::to_string(1 + i)).c_str(), m_server->Port(), 65536);
            if (!nettest::SendText(s.Fd(), "210|0.0.0.1")) {
                return note("update " + std::to_string(i), "<not sent>");
            }
            const auto reply = nettest::ReceiveDropping(s.Fd(), 8 * kMiB, until);
            if (!reply || !((reply->first == "211|1" && reply->second > 48000000) ||
                            reply->first == std::string("211|") + wire::kOutOfMemory)) {
                note("update " + std::to_string(i), reply ? reply->first : "<no reply>");
            }
        });
    }
    // And huge results taken as fast as they come, again and again.
    for (int i = 0; i < 2; ++i) {
        results("127.0.5." + std::to_string(1 + i), 3, "select zeroblob(100000000)", 100000000, 0);
    }
    for (std::thread& t : clients.all) {
        t.join();
    }
    carriers.clear();
    const std::size_t peak = Peak();
    std::printf("well-formed requests together: peak %zu MiB, bound %zu MiB\n", peak / kMiB, bound / kMiB);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " neither whole nor refused for memory, the first: " << wrong.front();
    net::Socket after = nettest::DialFrom("127.0.0.60", m_server->Port());
    EXPECT_EQ(Ask(after.Fd(), "206|select count(*) from ad01", {}, 20s), "207|0");
#if !defined(__SANITIZE_ADDRESS__)
    // With room for what the program itself works with beside what it holds (its threads' stacks, the
    // allocator's own): on a busy machine it was seen up to a tenth past the bound.
    EXPECT_LT(peak, bound + 128 * kMiB);
#endif
}

} // namespace
