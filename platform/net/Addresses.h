#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host's IPv4 addresses and the address ranges clients may come from.
namespace net {

struct Ipv4Interface {
    std::string name;
    std::string address; // dotted
    int prefixLength = 32;
    bool up = false;
    bool loopback = false;
};

// The IPv4 addresses of the host's interfaces, in the system's order.
std::vector<Ipv4Interface> Ipv4Interfaces();

// The interface of the default route in a routing table in the form of /proc/net/route; "" when none.
std::string DefaultRouteInterface(std::string_view routeTable);

// The address a service offers by default: the IPv4 address of the default route's interface, else the
// first interface that is up and not loopback, else 127.0.0.1; never an address of 127.0.1.0/24, which
// some systems give the host name but no interface carries.
std::string ChooseLocalIpv4(const std::vector<Ipv4Interface>& interfaces, const std::string& defaultRouteInterface);
// The rule above on this host.
std::string LocalIpv4();

// An IPv4 address range "a.b.c.d/n" (a single address without "/n").
class Cidr {
public:
    static std::optional<Cidr> Parse(std::string_view text);
    static Cidr Of(std::uint32_t network, int prefixLength);

    bool Contains(std::string_view ipv4) const;
    std::string ToString() const;
    bool operator==(const Cidr& other) const = default;

private:
    std::uint32_t m_network = 0;
    int m_prefixLength = 32;
};

// Ranges separated by commas, semicolons or blanks; nothing when one of them is not a range.
std::optional<std::vector<Cidr>> ParseCidrList(std::string_view text);
// Loopback and the subnets of the host's interfaces that are up.
std::vector<Cidr> HostSubnets(const std::vector<Ipv4Interface>& interfaces);
std::vector<Cidr> HostSubnets();
bool IsAllowed(const std::vector<Cidr>& ranges, std::string_view ipv4);

// Whether port 0 ("any free port", for a listener) counts as a port.
enum class PortZero { Refused, Allowed };

// The port of a text of one to five decimal digits: 1 to 65535, and 0 where allowed; nothing for anything
// else (signs, blanks, other characters).
std::optional<int> ParsePort(std::string_view text, PortZero zero = PortZero::Refused);

} // namespace net
