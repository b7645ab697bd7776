/*
 * Covers the choice of the local IPv4 address, the parsing of allow lists and ports, and
 * blocking-style use of TCP sockets over loopback. The address tests feed in route tables and
 * interface lists as data, apart from one check of the running machine. The socket tests let the
 * system pick a port, read it back and connect to it, so they need no fixed port to be free.
 */
#include "platform/net/Addresses.h"
#include "platform/net/Socket.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Addresses, TheDefaultRoutesInterfaceComesFirstAndTheHostNameAliasNever) {
    // Addresses in the table are hexadecimal with the first octet last: 0010A8C0 is 192.168.16.0.
    // The default route is the row with destination 00000000, put second here so that row order
    // cannot decide.
    const std::string table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                              "eth1\t0010A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                              "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n";
    EXPECT_EQ(net::DefaultRouteInterface(table), "eth0");
    EXPECT_EQ(net::DefaultRouteInterface("Iface\tDestination\n"), "");

    const std::vector<net::Ipv4Interface> all = {
        {"lo", "127.0.0.1", 8, true, true},
        {"eth1", "192.168.16.5", 24, true, false},
        {"eth0", "192.168.1.9", 24, true, false},
    };
    struct Case {
        const char* name;
        std::vector<net::Ipv4Interface> interfaces;
        const char* route;
        const char* chosen;
    } cases[] = {
        {"default route", all, "eth0", "192.168.1.9"},
        {"no default route", all, "", "192.168.16.5"},
        {"route on a down interface",
         {{"eth0", "10.0.0.2", 8, false, false}, {"wl0", "10.1.0.2", 16, true, false}},
         "eth0",
         "10.1.0.2"},
        {"only loopback", {{"lo", "127.0.0.1", 8, true, true}}, "", "127.0.0.1"},
        {"host name alias",
         {{"lo", "127.0.0.1", 8, true, true}, {"dummy", "127.0.1.1", 8, true, false}},
         "",
         "127.0.0.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::ChooseLocalIpv4(c.interfaces, c.route), c.chosen) << c.name;
    }
    EXPECT_TRUE(net::IsIpv4Address(net::LocalIpv4()));
    // rfind with position 0 matches only at the start, so any result but 0 means the prefix is
    // absent.
    EXPECT_NE(net::LocalIpv4().rfind("127.0.1.", 0), 0u);
}

TEST(Addresses, RangesOfTheAllowList) {
    // Commas and semicolons both separate entries, spaces around them are ignored, and a bare
    // address counts as a /32.
    const auto ranges = net::ParseCidrList("127.0.0.0/8, 192.168.1.0/24;10.1.2.3");
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 3u);
    EXPECT_EQ((*ranges)[1].ToString(), "192.168.1.0/24");
    EXPECT_EQ((*ranges)[2].ToString(), "10.1.2.3/32");
    for (const char* allowed : {"127.5.6.7", "192.168.1.200", "10.1.2.3"}) {
        EXPECT_TRUE(net::IsAllowed(*ranges, allowed)) << allowed;
    }
    for (const char* refused : {"192.168.2.1", "10.1.2.4", "", "not an address", "::1"}) {
        EXPECT_FALSE(net::IsAllowed(*ranges, refused)) << refused;
    }
    // One malformed entry makes the whole list fail. These have a prefix above 32, a missing
    // octet, an empty prefix, no address at all, a second slash and an octet above 255.
    for (const char* bad : {"10.0.0.0/33", "10.0.0/8", "10.0.0.0/", "x", "10.0.0.0/8/8", "256.0.0.0"}) {
        EXPECT_FALSE(net::ParseCidrList(bad)) << bad;
    }
    EXPECT_TRUE(net::Cidr::Parse("0.0.0.0/0")->Contains("8.8.8.8"));
    EXPECT_TRUE(net::Cidr::Parse("192.168.1.77/24")->Contains("192.168.1.1")); // host bits are dropped
    const std::vector<net::Cidr> host =
        net::HostSubnets({{"eth0", "192.168.1.9", 24, true, false}, {"eth9", "172.16.0.1", 12, false, false}});
    EXPECT_TRUE(net::IsAllowed(host, "127.0.0.1"));
    EXPECT_TRUE(net::IsAllowed(host, "192.168.1.1"));
    EXPECT_FALSE(net::IsAllowed(host, "172.16.0.2"));
}

TEST(Addresses, PortsAreOneToFiveDigitsUpTo65535) {
    struct Row {
        const char* text;
        std::optional<int> port;     // where 0 is refused
        std::optional<int> listener; // where 0 is allowed
    };
    // Length is judged apart from value: "00080" is 80, but "000080" has six digits and fails.
    // "99999" has five and fails by its value. Full-width digits are not digits here.
    const Row rows[] = {
        {"8080", 8080, 8080}, {"1", 1, 1},        {"65535", 65535, 65535}, {"00080", 80, 80}, {"0", {}, 0},
        {"65536", {}, {}},    {"", {}, {}},       {"-1", {}, {}},          {"+80", {}, {}},   {" 80", {}, {}},
        {"80x", {}, {}},      {"000080", {}, {}}, {"99999", {}, {}},       {"８０", {}, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(net::ParsePort(row.text), row.port) << row.text;
        EXPECT_EQ(net::ParsePort(row.text, net::PortZero::Allowed), row.listener) << row.text;
    }
}

TEST(Sockets, ListenOnAFreePortConnectAndExchange) {
    net::ListenFailure failure{};
    net::Socket listener = net::ListenTcp("127.0.0.1", 0, 4, failure);
    ASSERT_TRUE(listener.IsValid());
    // Port 0 asked the system for a free port, so the number has to be read back from the socket.
    const int port = net::LocalPort(listener.Fd());
    ASSERT_GT(port, 0);
    // The same port cannot be taken twice.
    EXPECT_FALSE(net::ListenTcp("127.0.0.1", port, 4, failure).IsValid());
    EXPECT_EQ(failure, net::ListenFailure::Bind);
    EXPECT_FALSE(net::ListenTcp("no address", 0, 4, failure).IsValid());

    // The system completes the handshake through the listen queue, so connecting succeeds before
    // anything is accepted.
    net::Socket client = net::ConnectTcp("127.0.0.1", port, 2000ms);
    ASSERT_TRUE(client.IsValid());
    ASSERT_TRUE(net::WaitReadable(listener.Fd(), 2000ms));
    net::Socket server = net::AcceptTcp(listener);
    ASSERT_TRUE(server.IsValid());
    EXPECT_EQ(net::PeerIpv4(server.Fd()), "127.0.0.1");
    EXPECT_EQ(net::WriteSome(client.Fd(), "ping", 4), 4);
    ASSERT_TRUE(net::WaitReadable(server.Fd(), 2000ms));
    char buffer[8] = {};
    EXPECT_EQ(net::ReadSome(server.Fd(), buffer, sizeof buffer), 4);
    // An open connection with nothing to read gives kWouldBlock; 0 is kept for the peer having
    // closed, as checked below. Callers must not mix up the two.
    EXPECT_EQ(net::ReadSome(server.Fd(), buffer, sizeof buffer), net::kWouldBlock);
    client.Close();
    ASSERT_TRUE(net::WaitReadable(server.Fd(), 2000ms));
    EXPECT_EQ(net::ReadSome(server.Fd(), buffer, sizeof buffer), 0);
    // A host name is looked up for its IPv4 address.
    EXPECT_TRUE(net::ConnectTcp("localhost", port, 2000ms).IsValid());
}

TEST(Sockets, AConnectionNobodyTakesFailsAtOnce) {
    net::ListenFailure failure{};
    int closedPort = 0;
    {
        // The listener lives only in this block; afterwards its port number is known but nobody
        // listens on it.
        net::Socket probe = net::ListenTcp("127.0.0.1", 0, 1, failure);
        closedPort = net::LocalPort(probe.Fd());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(net::ConnectTcp("127.0.0.1", closedPort, 2000ms).IsValid());
    // The bound lies under the 2000 ms timeout, so passing means the refusal was noticed and not
    // waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_FALSE(net::ConnectTcp("127.0.0.1", 0, 2000ms).IsValid());
    EXPECT_FALSE(net::ConnectTcp("", 8001, 2000ms).IsValid());
}

} // namespace
