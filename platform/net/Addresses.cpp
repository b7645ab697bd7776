/*
 * Works out which of the host's addresses to offer and whether a client's address lies in a set of
 * ranges. Addresses arrive as text, are checked with IsIpv4Address and are then compared as
 * host-order 32-bit numbers, so that prefix masks are plain bit operations. LocalIpv4 gathers the
 * route table and the interfaces and leaves the choice to functions that depend only on their
 * arguments. ParseCidrList and HostSubnets build the ranges that IsAllowed tests.
 */
#include "platform/net/Addresses.h"

#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <fstream>
#include <sstream>

namespace net {
namespace {

constexpr int kMaxPort = 65535;
// Five digits hold 65535 and limit the value to 99999, so the conversion in ParsePort cannot
// overflow an int.
constexpr std::size_t kMaxPortDigits = 5;

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kRouteTable = "/proc/net/route";

// The caller checks the text with IsIpv4Address first: text that does not parse leaves the zeroed
// address and would pass for 0.0.0.0.
std::uint32_t ToHostOrder(std::string_view ipv4) {
    in_addr address{};
    ::inet_pton(AF_INET, std::string(ipv4).c_str(), &address);
    return ntohl(address.s_addr);
}

std::uint32_t MaskOf(int prefixLength) {
    // For /24, 1 << 8 is 256, less one is 255, and inverted that is 0xFFFFFF00. Length 0 is
    // handled apart because shifting a 32-bit value by 32 is undefined.
    return prefixLength <= 0 ? 0u : prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1u);
}

// Addresses of 127.0.1.0/24 are what some systems map the host name to; no interface answers them.
bool IsHostNameAlias(std::string_view ipv4) {
    return IsIpv4Address(ipv4) && (ToHostOrder(ipv4) & 0xFFFFFF00u) == 0x7F000100u;
}

} // namespace

std::vector<Ipv4Interface> Ipv4Interfaces() {
    std::vector<Ipv4Interface> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        // A failed query looks like a host without interfaces, for which ChooseLocalIpv4 falls
        // back to loopback.
        return result;
    }
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // The system lists one entry per address, not per interface: some have no address, some
        // are of other families, and a name with two IPv4 addresses appears twice in the result.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        Ipv4Interface entry;
        entry.name = i->ifa_name != nullptr ? i->ifa_name : "";
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        entry.address = text;
        if (i->ifa_netmask != nullptr) {
            entry.prefixLength =
                std::popcount(ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr));
        }
        entry.up = (i->ifa_flags & IFF_UP) != 0;
        entry.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return result;
}

std::string DefaultRouteInterface(std::string_view routeTable) {
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string destination;
        std::string gateway;
        std::string flags;
        if (fields >> name >> destination >> gateway >> flags && destination == "00000000") {
            unsigned value = 0;
            // The flags are hexadecimal too: "0003" gives 3, whose lowest bit is set. The first
            // such route in the table is taken; metrics are not compared.
            std::from_chars(flags.data(), flags.data() + flags.size(), value, 16);
            if ((value & 0x1u) != 0) { // the route is up
                return name;
            }
        }
    }
    return {};
}

std::string ChooseLocalIpv4(const std::vector<Ipv4Interface>& interfaces, const std::string& defaultRouteInterface) {
    auto usable = [](const Ipv4Interface& i) { return i.up && !i.loopback && !IsHostNameAlias(i.address); };
    // A default route whose interface has no usable address is no dead end: the search goes on
    // over all interfaces below.
    if (!defaultRouteInterface.empty()) {
        for (const Ipv4Interface& i : interfaces) {
            if (i.name == defaultRouteInterface && usable(i)) {
                return i.address;
            }
        }
    }
    for (const Ipv4Interface& i : interfaces) {
        if (usable(i)) {
            return i.address;
        }
    }
    return kLoopback;
}

std::string LocalIpv4() {
    // If the table cannot be opened the text stays empty, no default interface is found, and the
    // first usable one is chosen.
    std::ifstream file(kRouteTable);
    std::ostringstream table;
    table << file.rdbuf();
    return ChooseLocalIpv4(Ipv4Interfaces(), DefaultRouteInterface(table.str()));
}

std::optional<Cidr> Cidr::Parse(std::string_view text) {
    const std::size_t slash = text.find('/');
    // Without a slash the position is npos, and substr takes the whole text as the address.
    const std::string_view address = text.substr(0, slash);
    int prefixLength = 32;
    if (slash != std::string_view::npos) {
        const std::string_view length = text.substr(slash + 1);
        const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), prefixLength);
        if (length.empty() || error != std::errc() || end != length.data() + length.size() || prefixLength < 0 ||
            prefixLength > 32) {
            return std::nullopt;
        }
    }
    if (!IsIpv4Address(address)) {
        return std::nullopt;
    }
    return Of(ToHostOrder(address), prefixLength);
}

Cidr Cidr::Of(std::uint32_t network, int prefixLength) {
    Cidr cidr;
    cidr.m_prefixLength = std::clamp(prefixLength, 0, 32);
    cidr.m_network = network & MaskOf(cidr.m_prefixLength);
    return cidr;
}

bool Cidr::Contains(std::string_view ipv4) const {
    // Text that is not an IPv4 address lies in no range, not even one of length 0.
    return IsIpv4Address(ipv4) && (ToHostOrder(ipv4) & MaskOf(m_prefixLength)) == m_network;
}

std::string Cidr::ToString() const {
    in_addr address{};
    address.s_addr = htonl(m_network);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + "/" + std::to_string(m_prefixLength);
}

std::optional<std::vector<Cidr>> ParseCidrList(std::string_view text) {
    std::vector<Cidr> ranges;
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last separator the search gives npos, which min turns into the end of the
        // text. Neighbouring separators, as in "a, b", give end == start and are skipped.
        const std::size_t end = std::min(text.find_first_of(",; \t", start), text.size());
        if (end > start) {
            const std::optional<Cidr> cidr = Cidr::Parse(text.substr(start, end - start));
            if (!cidr) {
                return std::nullopt;
            }
            ranges.push_back(*cidr);
        }
        start = end + 1;
    }
    // Blank text gives an empty list, not a failure, and IsAllowed admits no one on an empty list.
    return ranges;
}

std::vector<Cidr> HostSubnets(const std::vector<Ipv4Interface>& interfaces) {
    std::vector<Cidr> ranges{Cidr::Of(0x7F000000u, 8)};
    for (const Ipv4Interface& i : interfaces) {
        if (!i.up || i.loopback || !IsIpv4Address(i.address)) {
            continue;
        }
        const Cidr subnet = Cidr::Of(ToHostOrder(i.address), i.prefixLength);
        // Two addresses in one subnet, such as a wired and a wireless one, add it once.
        if (std::find(ranges.begin(), ranges.end(), subnet) == ranges.end()) {
            ranges.push_back(subnet);
        }
    }
    return ranges;
}

std::vector<Cidr> HostSubnets() {
    return HostSubnets(Ipv4Interfaces());
}

bool IsAllowed(const std::vector<Cidr>& ranges, std::string_view ipv4) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const Cidr& range) { return range.Contains(ipv4); });
}

std::optional<int> ParsePort(std::string_view text, PortZero zero) {
    // Digits are checked beforehand because from_chars would accept a minus sign. Leading zeros
    // pass: "00080" is port 80.
    if (text.empty() || text.size() > kMaxPortDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    if (port > kMaxPort || (port == 0 && zero == PortZero::Refused)) {
        return std::nullopt;
    }
    return port;
}

} // namespace net
