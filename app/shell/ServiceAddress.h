#pragma once

#include <optional>
#include <string>
#include <string_view>

// The data-service address that a reporting client may be started with: "torvan://" followed by the
// Base64 text of the host and the port joined by "|".
namespace shell {

struct ServiceAddress {
    std::string host;
    int port = 0;
};

// The address the argument carries, or nothing when it does not decode to exactly a host name or IP
// address and a port number from 1 to 65535.
std::optional<ServiceAddress> ParseServiceAddressArgument(std::string_view argument);

// A host name (letters, digits, "-" and "." in labels of at most 63 characters, not ending in a number),
// an IPv4 address (four numbers from 0 to 255) or an IPv6 address.
bool IsHostShape(std::string_view host);

} // namespace shell
