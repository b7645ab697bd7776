// The listening side: bytes of each connection kept apart, frames refused or answered by the rules, peers
// outside the allowed ranges turned away, silent and stalled connections closed.
#include "net/server/ServiceHost.h"
#include "platform/text/Gbk.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/WirePeer.h"

namespace {

using namespace std::chrono_literals;
using wire::Message;
using Kind = wire::FrameParser::Event::Kind;

class ServiceHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::EnsureCoreApp();
        m_host = std::make_unique<wire::ServiceHost>(
            [](const Message& request) -> std::optional<Message> {
                return Message{request.command + 1, "echo:" + request.argument, request.binary};
            },
            Limits());
        m_host->SetAllowedClients({*net::Cidr::Parse("127.0.0.0/8")});
        m_host->SetClock([this] { return m_now; });
        net::ListenFailure failure{};
        ASSERT_TRUE(m_host->Listen("127.0.0.1", 0, failure));
        m_port = m_host->Port();
        ASSERT_GT(m_port, 0);
    }

    static wire::HostLimits Limits() {
        wire::HostLimits limits;
        limits.maxRequestBinary = 1024;
        limits.sweepPeriod = 3600s; // the tests sweep by hand
        return limits;
    }

    std::unique_ptr<wire::ServiceHost> m_host;
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
    int m_port = 0;
};

TEST_F(ServiceHostTest, EachConnectionsBytesStayApartAndRepliesGoBackOnTheirOwn) {
    std::string firstReply;
    std::string secondReply;
    ASSERT_TRUE(nettest::WhileServing([&] {
        net::Socket a = nettest::Dial(m_port);
        net::Socket b = nettest::Dial(m_port);
        const wire::Bytes frameA = *wire::BuildFrame("200|from a");
        // Half of A's frame, all of B's, then the rest of A's.
        nettest::WriteAll(a.Fd(), wire::Bytes(frameA.begin(), frameA.begin() + 10));
        std::this_thread::sleep_for(50ms);
        nettest::SendText(b.Fd(), "206|from b");
        wire::FrameParser parserB(1u << 20);
        if (auto reply = nettest::Receive(b.Fd(), parserB)) {
            secondReply = reply->text;
        }
        nettest::WriteAll(a.Fd(), wire::Bytes(frameA.begin() + 10, frameA.end()));
        wire::FrameParser parserA(1u << 20);
        if (auto reply = nettest::Receive(a.Fd(), parserA)) {
            firstReply = reply->text;
        }
    }));
    EXPECT_EQ(firstReply, "201|echo:from a");
    EXPECT_EQ(secondReply, "207|echo:from b");
}

TEST_F(ServiceHostTest, BrokenFramesAreAnsweredWhenTheirCommandIsReadable) {
    struct Result {
        std::vector<std::string> replies;
        bool closed = false;
    };
    auto exchange = [&](const std::function<void(int fd)>& send) {
        Result result;
        EXPECT_TRUE(nettest::WhileServing([&] {
            net::Socket s = nettest::Dial(m_port);
            send(s.Fd());
            wire::FrameParser parser(1u << 20);
            while (auto reply = nettest::Receive(s.Fd(), parser, 1500ms)) {
                result.replies.push_back(text::GbkToUtf8(reply->text).value_or("<not GBK>"));
            }
            result.closed = nettest::PeerCloses(s.Fd(), 200ms);
        }));
        return result;
    };

    // A bad checksum is answered and the connection goes on.
    Result crc = exchange([](int fd) {
        wire::Bytes bad = *wire::BuildFrame("200|x");
        bad[16] ^= 1;
        nettest::WriteAll(fd, bad);
        nettest::SendText(fd, "204|y");
    });
    EXPECT_EQ(crc.replies, (std::vector<std::string>{"201|错误原因:CRC校验错误", "205|echo:y"}));
    EXPECT_FALSE(crc.closed);

    // A wrong magic and an oversized frame are answered, then the connection closes.
    Result magic = exchange([](int fd) {
        wire::Bytes bad = *wire::BuildFrame("202|a|b");
        bad[2] = 'x';
        nettest::WriteAll(fd, bad);
    });
    EXPECT_EQ(magic.replies, (std::vector<std::string>{std::string("203|") + wire::kBadFrameReply}));
    EXPECT_TRUE(magic.closed);
    Result oversized = exchange([](int fd) {
        const wire::Bytes blob(2000, 1);
        const wire::Bytes big = *wire::BuildFrame("208|#q#SJ", blob.data(), blob.size());
        nettest::WriteAll(fd, wire::Bytes(big.begin(), big.begin() + 40));
    });
    EXPECT_EQ(oversized.replies, (std::vector<std::string>{std::string("209|") + wire::kOversizedReply}));
    EXPECT_TRUE(oversized.closed);

    // Not even the command: closed without a word. Text that is not GBK: told so.
    Result garbage = exchange([](int fd) { nettest::WriteAll(fd, wire::Bytes(40, 'z')); });
    EXPECT_TRUE(garbage.replies.empty());
    EXPECT_TRUE(garbage.closed);
    Result notGbk = exchange([](int fd) { nettest::SendText(fd, "206|\x81\x20"); });
    EXPECT_EQ(notGbk.replies, (std::vector<std::string>{std::string("207|") + wire::kNotGbkReply}));
}

TEST_F(ServiceHostTest, PeersOutsideTheAllowedRangesAreTurnedAway) {
    m_host->SetAllowedClients({*net::Cidr::Parse("10.0.0.0/8")});
    bool closed = false;
    bool answered = true;
    ASSERT_TRUE(nettest::WhileServing([&] {
        net::Socket s = nettest::Dial(m_port);
        nettest::SendText(s.Fd(), "206|select 1");
        wire::FrameParser parser(1024);
        answered = nettest::Receive(s.Fd(), parser, 1000ms).has_value();
        closed = nettest::PeerCloses(s.Fd(), 1000ms) || !answered;
    }));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(closed);
}

TEST_F(ServiceHostTest, SilentAndStalledConnectionsAreClosed) {
    net::Socket silent;
    net::Socket stalled;
    net::Socket active;
    ASSERT_TRUE(nettest::WhileServing([&] {
        silent = nettest::Dial(m_port);
        stalled = nettest::Dial(m_port);
        active = nettest::Dial(m_port);
        const wire::Bytes frame = *wire::BuildFrame("200|x");
        nettest::WriteAll(stalled.Fd(), wire::Bytes(frame.begin(), frame.begin() + 8));
    }));
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 3; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    m_now += 61s;
    m_host->Sweep();
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 2; }));
    EXPECT_TRUE(nettest::PeerCloses(stalled.Fd(), 500ms));

    m_now += 9h;
    nettest::SendText(active.Fd(), "206|keep");
    wire::FrameParser parser(1024);
    ASSERT_TRUE(nettest::WhileServing([&] { EXPECT_TRUE(nettest::Receive(active.Fd(), parser)); }));
    m_now += 1h + 1s;
    m_host->Sweep();
    // The one that never sent anything goes after ten hours; the one that asked an hour ago stays.
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 1; }));
    EXPECT_TRUE(nettest::PeerCloses(silent.Fd(), 500ms));
    EXPECT_FALSE(nettest::PeerCloses(active.Fd(), 100ms));
}

} // namespace
