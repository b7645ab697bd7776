// The real data service under the cheap attacks that once denied it to everyone: while they go on, a good
// client from an address of its own is served in time ("210" touches no database, "206" does), and before
// any of the attackers' statements has come to its own end.
#include "net/wire/Message.h"
#include "platform/text/Gbk.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far longer than any deadline below: a statement that comes to its own end proves nothing.
constexpr int kStatementSeconds = 40;
constexpr const char* kJoin = "select count(*) from ad03 a, ad03 b, ad03 c, ad03 d";
constexpr const char* kLongWrite =
    "update ad03 set bz='x' where id in (select a.id from ad03 a, ad03 b, ad03 c, ad03 d)";

// One request on a connection of its own from the address, with its reply waited for up to the time given;
// the reply's text, or "<no reply>".
std::string AskFrom(const std::string& address, int port, const std::string& text, std::chrono::milliseconds wait) {
    net::Socket s = nettest::DialFrom(address.c_str(), port);
    if (!s.IsValid() || !nettest::SendText(s.Fd(), text)) {
        return "<not connected>";
    }
    wire::FrameParser parser(1u << 20);
    const std::optional<wire::FrameParser::Event> reply = nettest::Receive(s.Fd(), parser, wait);
    return reply ? text::GbkToUtf8(reply->text).value_or("<not GBK>") : "<no reply>";
}

// Connections that an attack holds until the test ends.
class Attack {
public:
    explicit Attack(int port) : m_port(port) {}
    // A connection from the address that sends the request once and holds on.
    void Send(const std::string& address, const std::string& text) {
        m_held.push_back(nettest::DialFrom(address.c_str(), m_port));
        ASSERT_TRUE(m_held.back().IsValid());
        ASSERT_TRUE(nettest::SendText(m_held.back().Fd(), text));
    }
    // Connections from the address that ask for the update, as clients that only keep their places do.
    void Heartbeats(const std::string& address, int connections) {
        for (int i = 0; i < connections; ++i) {
            m_places.push_back(nettest::DialFrom(address.c_str(), m_port));
            ASSERT_TRUE(m_places.back().IsValid());
            nettest::SendText(m_places.back().Fd(), "210|0.0.0.1");
        }
    }
    // Whether a request sent by Send has had a reply (a statement of the attack came to its end).
    bool AnyAnswered() const {
        for (const net::Socket& s : m_held) {
            if (net::WaitReadable(s.Fd(), 0ms)) {
                return true;
            }
        }
        return false;
    }

private:
    int m_port;
    std::vector<net::Socket> m_held;
    std::vector<net::Socket> m_places;
};

struct Row {
    const char* name;
    std::function<void(Attack&)> mount;
    // What the good client asks, and how soon it must be answered.
    const char* request;
    std::chrono::milliseconds deadline;
    // What the answer begins with.
    std::string answer;
    // Settings of the service besides the test's own.
    std::vector<std::pair<std::string, std::string>> settings = {};
};

class ServiceAttacks : public ServerTest, public testing::WithParamInterface<Row> {};

TEST_P(ServiceAttacks, AGoodClientIsServedInTimeAndBeforeTheAttackEnds) {
    const Row& row = GetParam();
    ServerProcess server(m_root / "service");
    server.AddSetting("MaxStatementSeconds", std::to_string(kStatementSeconds));
    server.AddSetting("MaxWriteWaitSeconds", "2");
    for (const auto& [key, value] : row.settings) {
        server.AddSetting(key, value);
    }
    ASSERT_TRUE(server.Start()) << server.Log();
    // Pages enough for a join of four that runs far past any of the deadlines.
    std::string batch;
    for (int i = 0; i < 150; ++i) {
        batch += (i > 0 ? "|" : "") + std::string("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values ") +
                 "('R','W','P','" + std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)";
    }
    ASSERT_EQ(AskFrom("127.0.0.1", server.Port(), "202|" + batch, 20s), "203|1");
    {
        Attack attack(server.Port());
        row.mount(attack);
        std::this_thread::sleep_for(500ms); // the attack is in place
        const auto deadline = row.deadline * kSanitizerSlower;
        const auto asked = std::chrono::steady_clock::now();
        // Waited for past the deadline, so that a late answer still tells how late.
        const std::string reply = AskFrom("127.0.0.200", server.Port(), row.request, deadline + 5s);
        // The good client's time is the figure the attack is judged by.
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        std::printf("good client answered in %lld ms\n", static_cast<long long>(took.count()));
        EXPECT_EQ(reply.substr(0, row.answer.size()), row.answer) << reply;
        EXPECT_LE(took, deadline);
        // Order is the point: the good client was served while the attack still held the service.
        EXPECT_FALSE(attack.AnyAnswered());
    }
    // The attack's statements are interrupted: the service ends at once.
    EXPECT_EQ(server.Stop(), 0);
}

void Joins(Attack& attack, const std::vector<std::pair<std::string, int>>& addresses) {
    for (const auto& [address, connections] : addresses) {
        for (int i = 0; i < connections; ++i) {
            attack.Send(address, std::string("206|") + kJoin);
        }
    }
}

std::vector<std::pair<std::string, int>> EightAddresses() {
    std::vector<std::pair<std::string, int>> addresses;
    for (int i = 0; i < 8; ++i) {
        addresses.emplace_back("127.0.0." + std::to_string(10 + i), 1);
    }
    return addresses;
}

// A long statement from each of that many addresses: more than the most workers kept for the busy ones.
std::vector<std::pair<std::string, int>> ManyAddresses(int count) {
    std::vector<std::pair<std::string, int>> addresses;
    for (int i = 0; i < count; ++i) {
        addresses.emplace_back("127.0." + std::to_string(2 + i / 250) + "." + std::to_string(1 + i % 250), 1);
    }
    return addresses;
}

// Places for 256 attackers and the good client: none of the attack is put out to make room for it. The
// bound of the rows with 256 addresses is what a shared build machine holds under load; on a quiet one the
// good client is answered well within a second.
const std::vector<std::pair<std::string, std::string>> kRoomForAll = {{"MaxConnections", "300"}};

const std::vector<std::pair<std::string, int>> kThreeAddresses = {
    {"127.0.0.20", 6}, {"127.0.0.21", 1}, {"127.0.0.22", 1}};

void EightHeartbeatAddresses(Attack& attack) {
    // 8 x 32: every place of the default cap of 256.
    for (int a = 0; a < 8; ++a) {
        attack.Heartbeats("127.0.1." + std::to_string(10 + a), 32);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceAttacks,
    testing::Values(Row{"JoinsFromEightAddressesUpdateOffer", [](Attack& a) { Joins(a, EightAddresses()); },
                        "210|0.0.0.1", 5000ms, "211|0"},
                    Row{"JoinsFromEightAddressesQuery", [](Attack& a) { Joins(a, EightAddresses()); },
                        "206|select count(*) from ad01", 10000ms, "207|0"},
                    Row{"JoinsFromThreeAddressesUpdateOffer", [](Attack& a) { Joins(a, kThreeAddresses); },
                        "210|0.0.0.1", 5000ms, "211|0"},
                    Row{"JoinsFromThreeAddressesQuery", [](Attack& a) { Joins(a, kThreeAddresses); },
                        "206|select count(*) from ad01", 10000ms, "207|0"},
                    Row{"JoinsFromThirtyTwoAddressesQuery", [](Attack& a) { Joins(a, ManyAddresses(32)); },
                        "206|select count(*) from ad01", 10000ms, "207|0"},
                    Row{"JoinsFromThirtyTwoAddressesUpdateOffer", [](Attack& a) { Joins(a, ManyAddresses(32)); },
                        "210|0.0.0.1", 5000ms, "211|0"},
                    Row{"JoinsFromSixtyFourAddressesQuery", [](Attack& a) { Joins(a, ManyAddresses(64)); },
                        "206|select count(*) from ad01", 10000ms, "207|0"},
                    Row{"JoinsFromSixtyFourAddressesUpdateOffer", [](Attack& a) { Joins(a, ManyAddresses(64)); },
                        "210|0.0.0.1", 5000ms, "211|0"},
                    Row{"JoinsFromTwoHundredFiftySixAddressesQuery", [](Attack& a) { Joins(a, ManyAddresses(256)); },
                        "206|select count(*) from ad01", 5000ms, "207|0", kRoomForAll},
                    Row{"JoinsFromTwoHundredFiftySixAddressesUpdateOffer",
                        [](Attack& a) { Joins(a, ManyAddresses(256)); }, "210|0.0.0.1", 5000ms, "211|0", kRoomForAll},
                    Row{"HeartbeatsHoldingEveryPlace", EightHeartbeatAddresses, "206|select count(*) from ad01",
                        10000ms, "207|0"},
                    Row{"ALongWriteKeepsAnotherWriteWaiting",
                        [](Attack& a) { a.Send("127.0.0.30", std::string("200|") + kLongWrite); },
                        "200|insert into ad01 (ID,MC,PID,LX,XH) values ('g','good','',0,1)", 10000ms,
                        std::string("201|") + wire::kDatabaseBusy}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
