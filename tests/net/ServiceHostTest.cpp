// The listening side: bytes of each connection kept apart, frames refused or answered by the rules, peers
// outside the allowed ranges turned away, silent and stalled connections closed.
#include "net/server/ServiceHost.h"
#include "platform/text/Gbk.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/WirePeer.h"

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using wire::Message;
using Kind = wire::FrameParser::Event::Kind;

class ServiceHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::EnsureCoreApp();
        Restart(Limits());
    }

    static wire::HostLimits Limits() {
        wire::HostLimits limits;
        limits.maxRequestBinary = 1024;
        limits.sweepPeriod = 3600s; // the tests sweep by hand
        return limits;
    }

    static std::optional<Message> Echo(const Message& request) {
        return Message{request.command + 1, "echo:" + request.argument, request.binary};
    }

    void Restart(wire::HostLimits limits, wire::ServiceHost::SimpleServe serve = Echo) {
        Restart(limits, wire::ServiceHost::Serve(
                            [serve](const Message& request, wire::RequestControl&) { return serve(request); }));
    }
    void Restart(wire::HostLimits limits, wire::ServiceHost::Serve serve) {
        m_host.reset();
        m_host = std::make_unique<wire::ServiceHost>(std::move(serve), limits);
        m_host->SetAllowedClients({*net::Cidr::Parse("127.0.0.0/8")});
        m_host->SetClock([this] { return m_now; });
        m_host->SetLog([this](const std::string& line) { m_log += line + "\n"; });
        net::ListenFailure failure{};
        ASSERT_TRUE(m_host->Listen("127.0.0.1", 0, failure));
        m_port = m_host->Port();
        ASSERT_GT(m_port, 0);
    }

    // The reply to one request on the connection, asked while this thread serves.
    std::string Ask(int fd, const std::string& text, std::chrono::milliseconds timeout = 15000ms) {
        std::string reply = "<no reply>";
        EXPECT_TRUE(nettest::WhileServing(
            [&] {
                wire::FrameParser parser(1u << 26);
                if (!nettest::SendText(fd, text)) {
                    return;
                }
                if (auto event = nettest::Receive(fd, parser, timeout)) {
                    reply = event->text;
                }
            },
            timeout + 5000ms));
        return reply;
    }

    std::string m_log; // outlives the host, which tells it when it stops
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
    EXPECT_EQ(Ask(active.Fd(), "206|first"), "207|echo:first");
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->RequestsInFlight() == 0; }));

    // Nothing whole within half a minute of connecting: the silent one and the stalled one go.
    m_now += 29s;
    m_host->Sweep();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(m_host->ConnectionCount(), 3u);
    m_now += 2s;
    m_host->Sweep();
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 1; }));
    EXPECT_TRUE(nettest::PeerCloses(silent.Fd(), 500ms));
    EXPECT_TRUE(nettest::PeerCloses(stalled.Fd(), 500ms));
    EXPECT_NE(m_log.find("no request in time"), std::string::npos) << m_log;

    // One that has asked goes after ten hours without a byte.
    m_now += 9h;
    EXPECT_EQ(Ask(active.Fd(), "206|keep"), "207|echo:keep");
    // The worker sends the reply before the event loop takes the request back and notes when it was done: the
    // clock moved on at once would have it noted ten hours late.
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->RequestsInFlight() == 0; }));
    m_now += 10h - 1s;
    m_host->Sweep();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(m_host->ConnectionCount(), 1u);
    m_now += 2s;
    m_host->Sweep();
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 0; }));
    EXPECT_TRUE(nettest::PeerCloses(active.Fd(), 500ms));
}

TEST_F(ServiceHostTest, ConnectionsAreCappedInAllAndFromOneAddress) {
    wire::HostLimits limits = Limits();
    limits.maxConnections = 3;
    limits.maxConnectionsPerAddress = 2;
    Restart(limits);
    net::Socket a1 = nettest::DialFrom("127.0.0.1", m_port);
    net::Socket a2 = nettest::DialFrom("127.0.0.1", m_port);
    EXPECT_EQ(Ask(a1.Fd(), "206|a1"), "207|echo:a1");
    EXPECT_EQ(Ask(a2.Fd(), "206|a2"), "207|echo:a2");

    // A third from the same address has its request answered with the cap it met, then is closed; another
    // address still comes in.
    net::Socket a3 = nettest::DialFrom("127.0.0.1", m_port);
    EXPECT_EQ(text::GbkToUtf8(Ask(a3.Fd(), "206|a3")).value_or("<not GBK>"), "207|连接数超过限制：同一地址最多2个连接");
    bool closed = false;
    ASSERT_TRUE(nettest::WhileServing([&] { closed = nettest::PeerCloses(a3.Fd(), 5000ms); }));
    EXPECT_TRUE(closed);
    // One that sends nothing is not waited for long.
    net::Socket a4 = nettest::DialFrom("127.0.0.1", m_port);
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 3; }));
    m_now += 6s;
    m_host->Sweep();
    ASSERT_TRUE(nettest::WhileServing([&] { closed = nettest::PeerCloses(a4.Fd(), 5000ms); }));
    EXPECT_TRUE(closed);
    EXPECT_NE(m_log.find("refused 127.0.0.1: 2 connections from it already"), std::string::npos) << m_log;
    net::Socket b1 = nettest::DialFrom("127.0.0.2", m_port);
    EXPECT_EQ(Ask(b1.Fd(), "206|b1"), "207|echo:b1");

    // At the cap in all a newcomer comes in at once, in the place of the idlest connection of the address
    // holding the most.
    net::Socket b2 = nettest::DialFrom("127.0.0.2", m_port);
    EXPECT_EQ(Ask(b2.Fd(), "206|b2"), "207|echo:b2");
    bool aGone = false;
    ASSERT_TRUE(nettest::WhileServing([&] { aGone = nettest::PeerCloses(a1.Fd(), 5000ms); }));
    EXPECT_TRUE(aGone);
    EXPECT_EQ(Ask(a2.Fd(), "206|a2 again"), "207|echo:a2 again");
    EXPECT_EQ(Ask(b1.Fd(), "206|b1 again"), "207|echo:b1 again");
    EXPECT_NE(m_log.find("client 127.0.0.1 closed: its place taken by a new client"), std::string::npos) << m_log;
}

TEST_F(ServiceHostTest, AcceptFailuresWaitInsteadOfSpinning) {
    wire::HostLimits limits = Limits();
    limits.maxConnections = 1000;
    limits.maxConnectionsPerAddress = 1000;
    Restart(limits);
    std::vector<net::Socket> clients = nettest::OpenIdle(m_port, 20);
    // Files run out after a few accepts.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++open;
    }
    rlimit scarce = saved;
    scarce.rlim_cur = open + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &scarce), 0);
    auto threadTime = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto before = threadTime();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const auto busy = std::chrono::duration_cast<std::chrono::milliseconds>(threadTime() - before);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_LT(busy, 300ms);
    EXPECT_LT(m_host->ConnectionCount(), 20u);
    EXPECT_NE(m_log.find("cannot accept clients now"), std::string::npos) << m_log;
    // With files again the waiting clients come in.
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 20; }));
}

TEST_F(ServiceHostTest, AFrameHasItsTimeAsAWholeHoweverOftenBytesCome) {
    wire::HostLimits limits = Limits();
    limits.maxRequestBinary = 8u << 20;
    Restart(limits);
    // One byte a second: never silent for long, yet cut off once the frame's time is over.
    net::Socket trickle = nettest::Dial(m_port);
    EXPECT_EQ(Ask(trickle.Fd(), "206|hello"), "207|echo:hello");
    const wire::Bytes frame = *wire::BuildFrame("206|" + std::string(200, 'x'));
    int cutAfter = 0;
    for (int second = 1; second <= 90 && cutAfter == 0; ++second) {
        nettest::WriteAll(trickle.Fd(), wire::Bytes{frame[static_cast<std::size_t>(second - 1)]});
        // Each byte is taken in its own second, however busy the machine is.
        nettest::PumpUntil(
            [&] { return m_host->HeldBytes() >= static_cast<std::size_t>(second) || m_host->ConnectionCount() == 0; },
            10000ms);
        m_now += 1s;
        m_host->Sweep();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_host->ConnectionCount() == 0) {
            cutAfter = second;
        }
    }
    EXPECT_GE(cutAfter, 60);
    EXPECT_LE(cutAfter, 65);
    EXPECT_NE(m_log.find("too slow over a frame"), std::string::npos) << m_log;

    // A long frame is answered at a steady 96 KiB a second, and cut at 32 KiB a second, though both take
    // longer than the base time.
    auto sendSteadily = [&](std::size_t perSecond, std::size_t size) {
        net::Socket s = nettest::Dial(m_port);
        EXPECT_EQ(Ask(s.Fd(), "206|hello"), "207|echo:hello"); // past its first request
        const wire::Bytes blob(size, 7);
        const wire::Bytes big = *wire::BuildFrame("208|x", blob.data(), blob.size());
        for (std::size_t at = 0; at < big.size(); at += perSecond) {
            const std::size_t n = std::min(perSecond, big.size() - at);
            EXPECT_TRUE(nettest::WhileServing([&] {
                nettest::WriteAll(s.Fd(), wire::Bytes(big.begin() + static_cast<std::ptrdiff_t>(at),
                                                      big.begin() + static_cast<std::ptrdiff_t>(at + n)));
            }));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_now += 1s;
            m_host->Sweep();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::optional<wire::FrameParser::Event> reply;
        EXPECT_TRUE(nettest::WhileServing([&] {
            wire::FrameParser parser(8u << 20);
            reply = nettest::Receive(s.Fd(), parser, 15000ms);
        }));
        return reply ? reply->text + ":" + std::to_string(reply->binary.size()) : std::string("<none>");
    };
    EXPECT_EQ(sendSteadily(96u << 10, 96u * 80 << 10), "209|echo:x:" + std::to_string(96u * 80 << 10));
    EXPECT_EQ(sendSteadily(32u << 10, 32u * 130 << 10), "<none>");
}

// Building a reply of 16 MiB computes long enough to run below the service's priority: on a busy machine
// that takes seconds.
constexpr auto kBuilt = 60000ms;

TEST_F(ServiceHostTest, UnsentRepliesHaveACapAndSlowReadersPastTheirShareGo) {
    constexpr std::size_t kReply = 16u << 20;
    constexpr std::size_t kCap = 16u << 20;
    wire::HostLimits limits = Limits();
    limits.maxUnsentBytes = kCap;
    Restart(limits, [](const Message& request) -> std::optional<Message> {
        return Message{request.command + 1, "1", wire::Bytes(kReply, 3)};
    });
    std::size_t most = 0;
    auto pumpUntil = [&](const std::function<bool()>& condition, std::chrono::milliseconds timeout = kBuilt) {
        return nettest::PumpUntil(
            [&] {
                most = std::max(most, m_host->UnsentBytes());
                return condition();
            },
            timeout);
    };
    auto cuts = [&] {
        std::size_t n = 0;
        for (std::size_t at = m_log.find("too slow taking"); at != std::string::npos;
             at = m_log.find("too slow taking", at + 1)) {
            ++n;
        }
        return n;
    };
    // The sweeps of slow stretches (the first may still see the system take some bytes) until it holds: once
    // a slow reader has gone, the waiting reply is built.
    auto sweepUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 3; ++i) {
            const std::size_t before = cuts();
            m_now += 6s;
            m_host->Sweep();
            if (pumpUntil(condition, cuts() > before ? kBuilt : 1000ms)) {
                return true;
            }
        }
        return false;
    };
    // Readers that never read, with small windows so that their replies stay with the service.
    net::Socket a = nettest::DialFrom("127.0.0.1", m_port, 4096);
    net::Socket b = nettest::DialFrom("127.0.0.1", m_port, 4096);
    net::Socket c = nettest::DialFrom("127.0.0.1", m_port, 4096);
    nettest::SendText(a.Fd(), "204|a");
    ASSERT_TRUE(pumpUntil([&] { return m_host->UnsentBytes() > 0; }));
    nettest::SendText(b.Fd(), "204|b");
    ASSERT_TRUE(pumpUntil([&] { return m_host->UnsentBytes() > kCap; }));
    // Past the cap the next request waits.
    nettest::SendText(c.Fd(), "204|c");
    pumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(net::WaitReadable(c.Fd(), 0ms));

    // Once they have been slow for a while, the one that has waited longest goes, and the waiting request
    // is served.
    ASSERT_TRUE(sweepUntil([&] { return net::WaitReadable(c.Fd(), 0ms); }));
    EXPECT_EQ(m_host->ConnectionCount(), 2u);
    EXPECT_TRUE(nettest::PeerCloses(a.Fd(), 5000ms));
    EXPECT_NE(m_log.find("too slow taking its replies"), std::string::npos) << m_log;

    // A reader that reads gets its whole reply once a slow one has gone.
    net::Socket d = nettest::Dial(m_port);
    nettest::SendText(d.Fd(), "204|d");
    pumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(net::WaitReadable(d.Fd(), 0ms));
    ASSERT_TRUE(sweepUntil([&] { return net::WaitReadable(d.Fd(), 0ms); }));
    std::optional<wire::FrameParser::Event> reply;
    ASSERT_TRUE(nettest::WhileServing([&] {
        wire::FrameParser parser(kReply);
        reply = nettest::Receive(d.Fd(), parser, 20000ms);
    }));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->binary.size(), kReply);
    EXPECT_TRUE(nettest::PeerCloses(b.Fd(), 5000ms));
    EXPECT_LE(most, kCap + kReply + 64);

    // A reply of which nothing is taken for half a minute ends its connection.
    ASSERT_TRUE(pumpUntil([&] { return m_host->ConnectionCount() == 2; }));
    m_now += 31s;
    m_host->Sweep();
    ASSERT_TRUE(pumpUntil([&] { return m_host->ConnectionCount() == 1; }));
    EXPECT_NE(m_log.find("takes no reply"), std::string::npos) << m_log;
    EXPECT_EQ(Ask(d.Fd(), "206|still here", kBuilt), "207|1");
}

TEST_F(ServiceHostTest, ALongRequestHoldsOneWorkerAndOthersAreAnswered) {
    std::atomic<bool> release{false};
    // The niceness of the thread each request ran on, as it ended.
    std::mutex seenLock;
    std::map<std::string, int> niceness;
    Restart(Limits(), [&](const Message& request) -> std::optional<Message> {
        // The slow one computes (a request that only waits takes no processor time from the others), the
        // quiet one waits as long without computing.
        while (request.argument == "slow" && !release) {
        }
        while (request.argument == "quiet" && !release) {
            std::this_thread::sleep_for(50ms);
        }
        const std::lock_guard<std::mutex> hold(seenLock);
        niceness[request.argument] = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        return Echo(request);
    });
    net::Socket quiet = nettest::Dial(m_port);
    nettest::SendText(quiet.Fd(), "206|quiet");
    net::Socket slow = nettest::Dial(m_port);
    net::Socket good = nettest::Dial(m_port);
    nettest::SendText(slow.Fd(), "206|slow");
    EXPECT_EQ(Ask(good.Fd(), "210|0.0.0.1"), "211|echo:0.0.0.1");
    EXPECT_EQ(Ask(good.Fd(), "206|again"), "207|echo:again");
    EXPECT_FALSE(net::WaitReadable(slow.Fd(), 0ms));
    // Once it has taken a fiftieth of a second of processor time it leaves the processors to the others.
    std::this_thread::sleep_for(1s);
    nettest::PumpUntil([] { return false; }, 500ms);
    // The slow one's next request waits for its first: each connection's replies come in order.
    nettest::SendText(slow.Fd(), "206|next");
    release = true;
    std::vector<std::string> replies;
    ASSERT_TRUE(nettest::WhileServing([&] {
        wire::FrameParser parser(1024);
        while (replies.size() < 2) {
            std::optional<wire::FrameParser::Event> event = nettest::Receive(slow.Fd(), parser);
            if (!event) {
                return;
            }
            replies.push_back(event->text);
        }
    }));
    EXPECT_EQ(replies, (std::vector<std::string>{"207|echo:slow", "207|echo:next"}));
    std::string quietReply;
    ASSERT_TRUE(nettest::WhileServing([&] {
        wire::FrameParser parser(1024);
        if (std::optional<wire::FrameParser::Event> event = nettest::Receive(quiet.Fd(), parser)) {
            quietReply = event->text;
        }
    }));
    EXPECT_EQ(quietReply, "207|echo:quiet");
    // The thread that served it is not used again: the next requests run at the usual priority.
    EXPECT_EQ(Ask(good.Fd(), "206|after"), "207|echo:after");
    const int usual = ::getpriority(PRIO_PROCESS, 0);
    const std::lock_guard<std::mutex> hold(seenLock);
    EXPECT_EQ(niceness["again"], usual);
    EXPECT_EQ(niceness["slow"], std::min(usual + 10, 19));
    EXPECT_EQ(niceness["quiet"], usual);
    EXPECT_EQ(niceness["next"], usual);
    EXPECT_EQ(niceness["after"], usual);
}

TEST_F(ServiceHostTest, ALongRequestLeavesItsKeptWorkerToTheShortOnes) {
    wire::HostLimits limits = Limits();
    limits.workers = 1;
    limits.maxWorkers = 3;
    std::atomic<bool> release{false};
    const std::shared_ptr<void> released(nullptr, [&](void*) { release = true; });
    Restart(limits, [&](const Message& request) -> std::optional<Message> {
        while (request.argument == "long" && !release) {
            std::this_thread::sleep_for(2ms);
        }
        return Echo(request);
    });
    net::Socket busy = nettest::Dial(m_port);
    nettest::SendText(busy.Fd(), "206|long");
    nettest::PumpUntil([] { return false; }, 50ms);
    // The same address asks again while the long one runs on the one worker kept: past a tenth of a second
    // the long one runs beside the kept worker, and the short one is served long before the long one ends.
    net::Socket other = nettest::Dial(m_port);
    EXPECT_EQ(Ask(other.Fd(), "206|short", 10000ms), "207|echo:short");
    EXPECT_FALSE(net::WaitReadable(busy.Fd(), 0ms));
    release = true;
    EXPECT_EQ(Ask(busy.Fd(), "206|after"), "207|echo:long");
}

TEST_F(ServiceHostTest, RequestsThatTouchNoDatabaseWaitForNoWorker) {
    wire::HostLimits limits = Limits();
    limits.workers = 1;
    limits.maxWorkers = 1;
    std::atomic<bool> release{false};
    const std::shared_ptr<void> released(nullptr, [&](void*) { release = true; });
    Restart(limits, [&](const Message& request) -> std::optional<Message> {
        while (request.argument == "long" && !release) {
            std::this_thread::sleep_for(2ms);
        }
        return Echo(request);
    });
    net::Socket busy = nettest::DialFrom("127.0.0.1", m_port);
    nettest::SendText(busy.Fd(), "206|long");
    nettest::PumpUntil([] { return false; }, 100ms);
    // The one worker is busy: the update offer and the version are answered, a query of the same address
    // waits (one of another address would have a worker of its own).
    net::Socket other = nettest::DialFrom("127.0.0.1", m_port);
    EXPECT_EQ(Ask(other.Fd(), "210|0.0.0.1", 10000ms), "211|echo:0.0.0.1");
    EXPECT_EQ(Ask(other.Fd(), "212", 10000ms), "213|echo:");
    EXPECT_EQ(Ask(other.Fd(), "206|waits", 300ms), "<no reply>");
    release = true;
    std::string late;
    ASSERT_TRUE(nettest::WhileServing([&] {
        wire::FrameParser parser(1024);
        if (auto event = nettest::Receive(other.Fd(), parser, 10000ms)) {
            late = event->text;
        }
    }));
    EXPECT_EQ(late, "207|echo:waits");
}

TEST_F(ServiceHostTest, AShortReplyLeavesFromItsWorkerWhileTheEventLoopIsBusyAndTheConnectionGoesOn) {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    const std::shared_ptr<void> released(nullptr, [&](void*) { release = true; });
    Restart(Limits(), [&](const Message& request) -> std::optional<Message> {
        entered = true;
        while (request.argument == "first" && !release) {
            std::this_thread::sleep_for(2ms);
        }
        return Echo(request);
    });
    net::Socket s = nettest::Dial(m_port);
    ASSERT_TRUE(nettest::SendText(s.Fd(), "206|first"));
    ASSERT_TRUE(nettest::PumpUntil([&] { return entered.load(); }));
    // From here this thread (the host's event loop) serves nothing: only the worker can send the reply.
    release = true;
    wire::FrameParser parser(1u << 20);
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(s.Fd(), parser, 10000ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "207|echo:first");
    // The loop takes up its bookkeeping afterwards: the connection's next requests are answered, and what
    // they held leaves the memory account.
    EXPECT_EQ(Ask(s.Fd(), "206|second"), "207|echo:second");
    std::string withPart;
    std::size_t partSize = 0;
    ASSERT_TRUE(nettest::WhileServing([&] {
        nettest::SendText(s.Fd(), "206|part", wire::Bytes(1000, 7));
        wire::FrameParser partParser(1u << 20);
        if (auto event = nettest::Receive(s.Fd(), partParser)) {
            withPart = event->text;
            partSize = event->binary.size();
        }
    }));
    EXPECT_EQ(withPart, "207|echo:part");
    EXPECT_EQ(partSize, 1000u);
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->HeldBytes() == 0; }));
}

TEST_F(ServiceHostTest, AtTheCapTheAddressHoldingTheMostGivesUpItsIdlestWhateverItDoes) {
    wire::HostLimits limits = Limits();
    limits.maxConnections = 3;
    std::atomic<int> calledOff{0};
    Restart(limits, wire::ServiceHost::Serve([&](const Message& request, wire::RequestControl& control) {
                // A long statement, until it is called off.
                while (request.argument == "long" && !control.Cancelled()) {
                    std::this_thread::sleep_for(2ms);
                }
                calledOff += control.Cancelled() ? 1 : 0;
                return std::optional<Message>(Echo(request));
            }));
    net::Socket busy = nettest::DialFrom("127.0.0.1", m_port);
    nettest::SendText(busy.Fd(), "206|long");
    net::Socket other = nettest::DialFrom("127.0.0.2", m_port);
    EXPECT_EQ(Ask(other.Fd(), "206|other"), "207|echo:other");
    net::Socket recent = nettest::DialFrom("127.0.0.1", m_port);
    EXPECT_EQ(Ask(recent.Fd(), "206|recent"), "207|echo:recent");

    // The address holding two gives up the one it has heard from least lately, though its request runs: the
    // request is called off and the newcomer is answered.
    net::Socket newcomer = nettest::DialFrom("127.0.0.3", m_port);
    EXPECT_EQ(Ask(newcomer.Fd(), "206|new"), "207|echo:new");
    bool closed = false;
    ASSERT_TRUE(nettest::WhileServing([&] { closed = nettest::PeerCloses(busy.Fd(), 5000ms); }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(nettest::PumpUntil([&] { return calledOff.load() == 1; }));
    EXPECT_EQ(Ask(recent.Fd(), "206|still"), "207|echo:still");
    EXPECT_EQ(Ask(other.Fd(), "206|still"), "207|echo:still");
    EXPECT_NE(m_log.find("client 127.0.0.1 closed: its place taken by a new client"), std::string::npos) << m_log;
}

TEST_F(ServiceHostTest, FramesLargerTogetherThanTheMemoryBoundWaitForRoomAndAllArrive) {
    // Four frames of 5 MiB against a bound of 12 MiB: two at a time have their room, the others are not read
    // until it frees, and none is cut. Beyond the bound only the bytes read before a connection is held
    // back count: a short request's size and one read for each.
    constexpr std::size_t kBound = 12u << 20;
    constexpr std::size_t kEach = 5u << 20;
    constexpr int kSenders = 4;
    constexpr std::size_t kMostOfOne = (256u << 10) + (64u << 10);
    wire::HostLimits limits = Limits();
    limits.maxRequestBinary = 8u << 20;
    limits.maxHeldBytes = kBound;
    Restart(limits);
    std::vector<std::string> replies(kSenders);
    std::string shortReply;
    ASSERT_TRUE(nettest::WhileServing(
        [&] {
            std::vector<std::thread> senders;
            for (int i = 0; i < kSenders; ++i) {
                senders.emplace_back([&, i] {
                    net::Socket s = nettest::DialFrom(("127.0.0." + std::to_string(i + 2)).c_str(), m_port);
                    nettest::SendText(s.Fd(), "208|" + std::to_string(i), wire::Bytes(kEach, 'h'));
                    wire::FrameParser parser(16u << 20);
                    if (auto reply = nettest::Receive(s.Fd(), parser, 30000ms)) {
                        replies[i] = reply->text + ":" + std::to_string(reply->binary.size());
                    }
                });
            }
            std::this_thread::sleep_for(100ms);
            net::Socket good = nettest::DialFrom("127.0.0.9", m_port);
            nettest::SendText(good.Fd(), "206|short");
            wire::FrameParser parser(1u << 20);
            if (auto reply = nettest::Receive(good.Fd(), parser, 5000ms)) {
                shortReply = reply->text;
            }
            for (std::thread& t : senders) {
                t.join();
            }
        },
        60000ms));
    EXPECT_EQ(shortReply, "207|echo:short");
    for (int i = 0; i < kSenders; ++i) {
        EXPECT_EQ(replies[i], "209|echo:" + std::to_string(i) + ":" + std::to_string(kEach)) << i;
    }
    EXPECT_GT(m_host->PeakHeldBytes(), kEach);
    EXPECT_LE(m_host->PeakHeldBytes(), kBound + (kSenders + 1) * kMostOfOne);
    EXPECT_EQ(m_log.find("closed"), std::string::npos) << m_log;
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->HeldBytes() == 0; }, 5000ms));
}

TEST_F(ServiceHostTest, ALongFrameArrivesIntoABufferMadeAwayFromTheEventLoop) {
    // A 32 MiB part (an honest scanned record is 146 MiB): the event loop only copies bytes into memory made
    // elsewhere, so it takes a few of the part's pages in faults, not every one of them; the part arrives
    // whole and in order, also when it comes in small pieces.
    constexpr std::size_t kPart = 32u << 20;
    const auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>(i * 7 + i / 4093); };
    wire::HostLimits limits = Limits();
    limits.maxRequestBinary = 64u << 20;
    Restart(limits, [&](const Message& request) {
        bool inOrder = request.binary.size() == kPart;
        for (std::size_t i = 0; inOrder && i < request.binary.size(); ++i) {
            inOrder = request.binary[i] == byteAt(i);
        }
        return std::optional<Message>(Message{request.command + 1, inOrder ? "whole" : "broken", {}});
    });
    wire::Bytes part(kPart);
    for (std::size_t i = 0; i < kPart; ++i) {
        part[i] = byteAt(i);
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    for (const std::size_t piece : {kPart, std::size_t{3000}}) {
        rusage before{};
        ::getrusage(RUSAGE_THREAD, &before);
        std::string reply;
        ASSERT_TRUE(nettest::WhileServing(
            [&] {
                net::Socket s = nettest::DialFrom("127.0.0.2", m_port);
                const wire::Bytes frame = *wire::BuildFrame("208|scan", part.data(), part.size());
                for (std::size_t at = 0; at < frame.size(); at += piece) {
                    const auto from = frame.begin() + static_cast<std::ptrdiff_t>(at);
                    const std::size_t size = std::min(piece, frame.size() - at);
                    if (!nettest::WriteAll(s.Fd(), wire::Bytes(from, from + static_cast<std::ptrdiff_t>(size)))) {
                        return;
                    }
                }
                wire::FrameParser parser(1u << 20);
                if (auto event = nettest::Receive(s.Fd(), parser, 30000ms)) {
                    reply = event->text;
                }
            },
            60000ms));
        rusage after{};
        ::getrusage(RUSAGE_THREAD, &after);
        EXPECT_EQ(reply, "209|whole") << piece;
        const long faults = after.ru_minflt - before.ru_minflt;
        EXPECT_LT(faults, static_cast<long>(kPart / pageSize / 8)) << "the loop touched the part's new pages";
    }
}

TEST_F(ServiceHostTest, AClientGoneWhileHeldBackHasNothingServed) {
    constexpr std::size_t kReply = 16u << 20;
    std::atomic<int> served{0};
    std::atomic<int> servedForC{0};
    wire::HostLimits limits = Limits();
    limits.maxUnsentBytes = kReply;
    Restart(limits, [&](const Message& request) -> std::optional<Message> {
        ++served;
        servedForC += request.argument == "c" ? 1 : 0;
        return Message{request.command + 1, "1", wire::Bytes(request.argument == "c" ? 10 : kReply, 3)};
    });
    // Two readers that do not read fill the cap on unsent replies; the next request waits.
    net::Socket a = nettest::DialFrom("127.0.0.1", m_port, 4096);
    net::Socket b = nettest::DialFrom("127.0.0.1", m_port, 4096);
    nettest::SendText(a.Fd(), "204|a");
    nettest::SendText(b.Fd(), "204|b");
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->UnsentBytes() > kReply; }));
    net::Socket c = nettest::Dial(m_port);
    nettest::SendText(c.Fd(), "204|c");
    nettest::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(served.load(), 2);
    // It leaves while it waits: the next sweep notices, though it is not read, and its request is dropped.
    ::shutdown(c.Fd(), SHUT_WR);
    m_host->Sweep();
    EXPECT_NE(m_log.find("gone while held back"), std::string::npos) << m_log;
    a.Close();
    b.Close();
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 0; }));
    nettest::PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(servedForC.load(), 0);
}

TEST_F(ServiceHostTest, PastTheUnsentCapAClientOfAnAddressHoldingNoneGoesFirst) {
    constexpr std::size_t kReply = 16u << 20;
    wire::HostLimits limits = Limits();
    // One reply is past twice the cap, which even a client of a quiet address does not pass.
    limits.maxUnsentBytes = kReply / 4;
    Restart(limits, [](const Message& request) -> std::optional<Message> {
        return Message{request.command + 1, "1", wire::Bytes(request.argument == "good" ? 10 : kReply, 3)};
    });
    // Readers that never read, all from one address; the first fills the cap and the others wait.
    std::vector<net::Socket> hogs;
    for (int i = 0; i < 3; ++i) {
        hogs.push_back(nettest::DialFrom("127.0.0.1", m_port, 4096));
        nettest::SendText(hogs.back().Fd(), "204|hog");
        ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->UnsentBytes() > 0; }));
    }
    net::Socket good = nettest::DialFrom("127.0.0.2", m_port);
    nettest::SendText(good.Fd(), "204|good");
    nettest::PumpUntil([] { return false; }, 200ms);
    EXPECT_FALSE(net::WaitReadable(good.Fd(), 0ms));
    // The slow reader goes; the good client is served before the other readers of the busy address.
    for (int i = 0; i < 3 && !net::WaitReadable(good.Fd(), 0ms); ++i) {
        m_now += 6s;
        m_host->Sweep();
        nettest::PumpUntil([&] { return net::WaitReadable(good.Fd(), 0ms); }, 1000ms);
    }
    EXPECT_TRUE(net::WaitReadable(good.Fd(), 0ms));
    // The good client's short reply may come from its worker before the loop has dropped the cut reader's record.
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 3u; }, 5000ms));
}

TEST_F(ServiceHostTest, AClientAskingForTheFirstTimeIsServedAtOnceBesideClientsPilingUpReplies) {
    // The system takes up to a few MiB of each reply, so each leaves 12 MiB or more unsent. Requests of the
    // busy address start while the unsent replies are within the cap, and at most one for each worker
    // kept is built past it: they never pass twice the cap, where a client of a quiet address still goes
    // on, and of the sixteen no more than ten are built.
    constexpr std::size_t kReply = 16u << 20;
    constexpr std::size_t kCap = 64u << 20;
    wire::HostLimits limits = Limits();
    limits.maxUnsentBytes = kCap;
    limits.workers = 4;
    // One worker past those kept, for a new client: no room for long requests past them, so the hogs keep
    // the kept ones (these replies are built without asking the service for the memory, as the executor does).
    limits.maxWorkers = 5;
    // The clients' replies take long to build until released.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<void> released(nullptr, [release](void*) { *release = true; });
    Restart(limits, [release](const Message& request) -> std::optional<Message> {
        if (request.argument != "hog") {
            return Echo(request);
        }
        while (!*release) {
            std::this_thread::sleep_for(2ms);
        }
        return Message{request.command + 1, "1", wire::Bytes(kReply, 3)};
    });
    // Readers that never read, from one address, each asking for a large reply.
    std::vector<net::Socket> hogs;
    for (int i = 0; i < 16; ++i) {
        hogs.push_back(nettest::DialFrom("127.0.0.1", m_port, 4096));
        nettest::SendText(hogs.back().Fd(), "204|hog");
    }
    nettest::PumpUntil([] { return false; }, 200ms);

    // While their replies are built on every worker kept, a client of another address has one more, and is
    // answered before any of them.
    net::Socket first = nettest::DialFrom("127.0.0.3", m_port);
    EXPECT_EQ(Ask(first.Fd(), "206|first", 10000ms), "207|echo:first");
    for (const net::Socket& hog : hogs) {
        EXPECT_FALSE(net::WaitReadable(hog.Fd(), 0ms));
    }

    // Once their replies pass the cap, such a client still goes on, and theirs wait.
    *release = true;
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->UnsentBytes() > kCap; }));
    net::Socket second = nettest::DialFrom("127.0.0.4", m_port);
    EXPECT_EQ(Ask(second.Fd(), "206|second", 10000ms), "207|echo:second");
    std::size_t answered = 0;
    for (const net::Socket& hog : hogs) {
        answered += net::WaitReadable(hog.Fd(), 0ms) ? 1 : 0;
    }
    EXPECT_LE(answered, 10u);
    EXPECT_LE(m_host->UnsentBytes(), 2 * kCap);
}

TEST_F(ServiceHostTest, AnAddressWhoseClientLeftItsRepliesUntakenDoesNotTakeTheWorkersKeptForNewClients) {
    constexpr std::size_t kReply = 8u << 20;
    wire::HostLimits limits = Limits();
    limits.maxUnsentBytes = 16u << 20;
    limits.workers = 4;
    auto release = std::make_shared<std::atomic<bool>>(false);
    Restart(limits, [release](const Message& request) -> std::optional<Message> {
        while (request.argument == "hog" && !*release) {
            std::this_thread::sleep_for(2ms);
        }
        return request.argument == "fast" ? Message{request.command + 1, "1", wire::Bytes(kReply, 3)} : Echo(request);
    });
    // From each of four addresses a client that takes none of its reply, and one that asks after it.
    const char* addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
    std::vector<net::Socket> untaken;
    std::vector<net::Socket> next;
    for (const char* address : addresses) {
        untaken.push_back(nettest::DialFrom(address, m_port, 4096));
        nettest::SendText(untaken.back().Fd(), "204|fast");
        EXPECT_TRUE(nettest::PumpUntil([&] { return net::WaitReadable(untaken.back().Fd(), 0ms); }));
    }
    for (const char* address : addresses) {
        next.push_back(nettest::DialFrom(address, m_port));
        nettest::SendText(next.back().Fd(), "204|hog");
    }
    nettest::PumpUntil([] { return false; }, 200ms);
    m_now += 31s;
    m_host->Sweep();
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == next.size(); }));
    nettest::PumpUntil([] { return false; }, 200ms);

    // Their next requests are served as those of busy addresses: a worker stays free for a new client.
    net::Socket fresh = nettest::DialFrom("127.0.0.9", m_port);
    EXPECT_EQ(Ask(fresh.Fd(), "210|0.0.0.1", 2000ms), "211|echo:0.0.0.1");
    *release = true;
}

} // namespace
