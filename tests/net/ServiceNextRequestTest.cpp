// A worker whose short reply left whole serves its client's next requests itself while nothing else waits:
// the requests are answered without the event loop, what the worker does not serve goes back to the loop in
// order, and whatever else needs the worker, the connection or the service ends the wait at once. The wait is
// an hour here, so a road that relied on it running out hangs.
#include "net/server/ServiceHost.h"
#include "platform/sys/turns/ShortTurns.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/WirePeer.h"
#include "tests/platform/sys/TaskTurn.h"

#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using wire::Message;

// The thread that served the last request, and its turn on a CPU while it did.
std::atomic<int> g_servedBy{0};
std::atomic<std::uint64_t> g_servedTurn{0};

class ServiceNextRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::EnsureCoreApp();
        Restart(Limits());
    }

    static wire::HostLimits Limits() {
        wire::HostLimits limits;
        limits.maxRequestBinary = 1u << 20;
        limits.sweepPeriod = 3600s;
        limits.nextRequestWait = 3600s;
        return limits;
    }

    void Restart(wire::HostLimits limits) {
        m_host.reset();
        m_host = std::make_unique<wire::ServiceHost>(
            wire::ServiceHost::SimpleServe([](const Message& request) -> std::optional<Message> {
                g_servedBy = static_cast<int>(::gettid());
                g_servedTurn = systest::TurnOf(0);
                return Message{request.command + 1, "echo:" + request.argument, request.binary};
            }),
            limits);
        m_host->SetAllowedClients({*net::Cidr::Parse("127.0.0.0/8")});
        m_host->SetClock([this] { return m_now; });
        m_host->SetLog([this](const std::string& line) { m_log += line + "\n"; });
        net::ListenFailure failure{};
        ASSERT_TRUE(m_host->Listen("127.0.0.1", 0, failure));
        m_port = m_host->Port();
    }

    // The replies to the bytes, asked while this thread serves.
    static std::vector<std::string> Replies(int fd, const std::vector<wire::Bytes>& pieces, std::size_t count) {
        std::vector<std::string> replies;
        EXPECT_TRUE(nettest::WhileServing([&] {
            for (const wire::Bytes& piece : pieces) {
                nettest::WriteAll(fd, piece);
                std::this_thread::sleep_for(20ms);
            }
            wire::FrameParser parser(1u << 22);
            while (replies.size() < count) {
                std::optional<wire::FrameParser::Event> event = nettest::Receive(fd, parser, 10000ms);
                if (!event) {
                    return;
                }
                replies.push_back(event->text);
            }
        }));
        return replies;
    }
    static std::string Ask(int fd, const std::string& text) {
        const std::vector<std::string> replies = Replies(fd, {*wire::BuildFrame(text)}, 1);
        return replies.empty() ? "<no reply>" : replies.front();
    }

    std::string m_log; // outlives the host, which tells it when it stops
    std::unique_ptr<wire::ServiceHost> m_host;
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
    int m_port = 0;
};

TEST_F(ServiceNextRequestTest, AClientsNextRequestsAreAnsweredWithoutTheEventLoop) {
    net::Socket s = nettest::Dial(m_port);
    ASSERT_EQ(Ask(s.Fd(), "206|first"), "207|echo:first");
    // From here this thread (the host's event loop) serves nothing.
    wire::FrameParser parser(1u << 20);
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(nettest::SendText(s.Fd(), "206|" + n));
        const std::optional<wire::FrameParser::Event> reply = nettest::Receive(s.Fd(), parser, 10000ms);
        ASSERT_TRUE(reply) << "request " << n;
        EXPECT_EQ(reply->text, "207|echo:" + n);
    }
    // The loop has its bookkeeping back once the stay ends: nothing is held or in flight after the stop.
    s = net::Socket();
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->ConnectionCount() == 0 && m_host->RequestsInFlight() == 0; }));
    EXPECT_EQ(m_host->HeldBytes(), 0u);
}

// The worker waits for the client's next request with short turns on a CPU, so that on a busy machine the request
// does not wait for the task on its CPU to use up its turn; it serves the request with the system's turns.
TEST_F(ServiceNextRequestTest, TheWorkerWaitsForTheNextRequestWithShortTurnsAndServesWithTheSystems) {
    if (systest::TurnOf(0) == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a thread";
    }
    net::Socket s = nettest::Dial(m_port);
    ASSERT_EQ(Ask(s.Fd(), "206|first"), "207|echo:first");
    const int worker = g_servedBy.load();
    EXPECT_NE(g_servedTurn.load(), sys::kShortTurnNanoseconds);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (systest::TurnOf(worker) != sys::kShortTurnNanoseconds && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(systest::TurnOf(worker), sys::kShortTurnNanoseconds) << "waiting for the next request";
    wire::FrameParser parser(1u << 20);
    ASSERT_TRUE(nettest::SendText(s.Fd(), "206|second"));
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(s.Fd(), parser, 10000ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "207|echo:second");
    EXPECT_EQ(g_servedBy.load(), worker) << "served by the worker that waited";
    EXPECT_NE(g_servedTurn.load(), sys::kShortTurnNanoseconds);
}

TEST_F(ServiceNextRequestTest, WhatTheWorkerDoesNotServeGoesBackToTheEventLoopInOrder) {
    const wire::Bytes a = *wire::BuildFrame("206|a");
    const wire::Bytes b = *wire::BuildFrame("206|b");
    const wire::Bytes big(100u << 10, 7);
    const wire::Bytes longer = *wire::BuildFrame("206|long", big.data(), big.size());
    wire::Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    struct Row {
        const char* name;
        std::vector<wire::Bytes> pieces;
        std::vector<std::string> replies;
    };
    const std::vector<Row> rows = {
        {"two requests in one write", {both}, {"207|echo:a", "207|echo:b"}},
        {"a request in two pieces",
         {wire::Bytes(a.begin(), a.begin() + 7), wire::Bytes(a.begin() + 7, a.end())},
         {"207|echo:a"}},
        {"the update offer, which takes no database worker", {*wire::BuildFrame("210|0.0.0.1")}, {"211|echo:0.0.0.1"}},
        {"a request longer than one read", {longer}, {"207|echo:long"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        net::Socket s = nettest::Dial(m_port);
        ASSERT_EQ(Ask(s.Fd(), "206|first"), "207|echo:first");
        EXPECT_EQ(Replies(s.Fd(), row.pieces, row.replies.size()), row.replies);
        // And the connection goes on as before.
        EXPECT_EQ(Ask(s.Fd(), "206|after"), "207|echo:after");
    }
}

TEST_F(ServiceNextRequestTest, ARequestWaitingForTheWorkerEndsTheStayAtOnce) {
    wire::HostLimits limits = Limits();
    limits.workers = 1;
    limits.maxWorkers = 1;
    Restart(limits);
    net::Socket staying = nettest::DialFrom("127.0.0.1", m_port);
    ASSERT_EQ(Ask(staying.Fd(), "206|first"), "207|echo:first");
    net::Socket other = nettest::DialFrom("127.0.0.1", m_port);
    EXPECT_EQ(Ask(other.Fd(), "206|other"), "207|echo:other");
    EXPECT_EQ(Ask(staying.Fd(), "206|again"), "207|echo:again");
}

TEST_F(ServiceNextRequestTest, AFrameWaitingForRoomEndsTheStayAtOnce) {
    wire::HostLimits limits = Limits();
    limits.maxHeldBytes = 1u << 20;
    Restart(limits);
    net::Socket staying = nettest::Dial(m_port);
    ASSERT_EQ(Ask(staying.Fd(), "206|first"), "207|echo:first");
    ASSERT_EQ(m_host->RequestsInFlight(), 1u);
    // One frame on its way holds most of the account; the next one's room waits for it.
    net::Socket holder = nettest::Dial(m_port);
    ASSERT_TRUE(nettest::WriteAll(holder.Fd(), nettest::HeaderClaiming(5, 900u << 10)));
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_host->HeldBytes() >= (900u << 10); }, 10000ms));
    net::Socket waiting = nettest::Dial(m_port);
    ASSERT_TRUE(nettest::WriteAll(waiting.Fd(), nettest::HeaderClaiming(5, 600u << 10)));
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->RequestsInFlight() == 0; }, 10000ms));
    EXPECT_EQ(Ask(staying.Fd(), "206|again"), "207|echo:again");
}

TEST_F(ServiceNextRequestTest, AConnectionClosedByTheServiceEndsItsStay) {
    wire::HostLimits limits = Limits();
    limits.maxConnections = 3;
    Restart(limits);
    net::Socket staying = nettest::DialFrom("127.0.0.1", m_port);
    ASSERT_EQ(Ask(staying.Fd(), "206|first"), "207|echo:first");
    net::Socket other = nettest::DialFrom("127.0.0.2", m_port);
    ASSERT_EQ(Ask(other.Fd(), "206|other"), "207|echo:other");
    net::Socket recent = nettest::DialFrom("127.0.0.1", m_port);
    ASSERT_EQ(Ask(recent.Fd(), "206|recent"), "207|echo:recent");
    ASSERT_EQ(m_host->RequestsInFlight(), 3u);
    // The address holding two gives up the one heard from least lately: its worker is back at once.
    net::Socket newcomer = nettest::DialFrom("127.0.0.3", m_port);
    EXPECT_EQ(Ask(newcomer.Fd(), "206|new"), "207|echo:new");
    bool closed = false;
    ASSERT_TRUE(nettest::WhileServing([&] { closed = nettest::PeerCloses(staying.Fd(), 5000ms); }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(nettest::PumpUntil([&] { return m_host->RequestsInFlight() == 3; }, 10000ms))
        << m_host->RequestsInFlight();
    EXPECT_NE(m_log.find("client 127.0.0.1 closed: its place taken by a new client"), std::string::npos) << m_log;
}

TEST_F(ServiceNextRequestTest, TheStopEndsTheStaysAtOnce) {
    net::Socket s = nettest::Dial(m_port);
    ASSERT_EQ(Ask(s.Fd(), "206|first"), "207|echo:first");
    bool done = false;
    m_host->BeginStop([&] { done = true; });
    EXPECT_TRUE(nettest::PumpUntil([&] { return done; }, 10000ms));
    bool closed = false;
    ASSERT_TRUE(nettest::WhileServing([&] { closed = nettest::PeerCloses(s.Fd(), 5000ms); }));
    EXPECT_TRUE(closed);
}

} // namespace
