/*
 * Turns a command-line argument into a checked host and port. The scheme is cut out, the rest
 * decoded from Base64 and split at "|"; the first piece must pass the host check, the second the
 * port parser. A failure at either gives nothing, not a half-filled address.
 */
#include "app/shell/ServiceAddress.h"

#include "common/codec/CBase64Codec.h"
#include "common/codec/CTextCoder.h"
#include "common/text/CFuncString.h"
#include "platform/net/Addresses.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace shell {
namespace {

constexpr std::string_view kScheme = "torvan://";
constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr int kMaxOctet = 255;

std::string RemoveAll(std::string text, std::string_view what) {
    for (std::string::size_type at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
    return text;
}

// A hyphen may stand inside a label but not at either end: "a-b" passes, "-a" fails. Characters
// are taken as unsigned because std::isalnum is undefined for negative values.
bool IsHostLabel(std::string_view label) {
    return !label.empty() && label.size() <= kMaxLabelLength && label.front() != '-' && label.back() != '-' &&
           std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsIpv6(std::string_view host) {
    return host.find(':') != std::string_view::npos && host.size() <= 45 &&
           std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0 || c == ':' || c == '.'; });
}

} // namespace

bool IsHostShape(std::string_view host) {
    if (host.empty() || host.size() > kMaxHostLength) {
        return false;
    }
    // Tested before the split at dots: "::1" would otherwise be taken as a label and fail on its
    // colons.
    if (IsIpv6(host)) {
        return true;
    }
    std::vector<std::string> labels;
    CFuncString::SplitString(host, '.', labels);
    if (!std::all_of(labels.begin(), labels.end(), [](const std::string& label) { return IsHostLabel(label); })) {
        return false;
    }
    // A name ending in digits is an IPv4 address ("300.1.1.1" is none): four numbers from 0 to 255.
    if (!IsDigits(labels.back())) {
        return true;
    }
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](const std::string& label) {
               return IsDigits(label) && label.size() <= 3 && std::stoi(label) <= kMaxOctet;
           });
}

std::optional<ServiceAddress> ParseServiceAddressArgument(std::string_view argument) {
    const std::string encoded = RemoveAll(std::string(argument), kScheme);
    const CTextCoder decoded(CTextCoder::kDecode, CTextCoder::kBase64Codec, encoded, CBase64Codec::kSlashEnd);
    std::vector<std::string> pieces;
    CFuncString::SplitString(decoded.GetString(), '|', pieces);
    // The count is checked before the first piece is read. "::1|8001" splits cleanly, as "|" does
    // not clash with an IPv6 host's colons.
    if (pieces.size() != 2 || !IsHostShape(pieces[0])) {
        return std::nullopt;
    }
    const std::optional<int> port = net::ParsePort(pieces[1]);
    if (!port) {
        return std::nullopt;
    }
    return ServiceAddress{pieces[0], *port};
}

} // namespace shell
