#include "activex/registry/Guid.h"

#include <cstdio>
#include <cstring>

namespace activex {

std::string GuidText(const ZelkGuid& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::optional<ZelkGuid> ParseGuid(std::string_view text) {
    // Exactly the braced form, hexadecimal digits in either case.
    static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kShape[i] != 'X') {
            if (c != kShape[i]) {
                return std::nullopt;
            }
        } else if (std::strchr("0123456789abcdefABCDEF", c) == nullptr || c == '\0') {
            return std::nullopt;
        } else {
            digits += c;
        }
    }
    auto hex = [&digits](std::size_t at, std::size_t count) {
        return static_cast<std::uint32_t>(std::stoul(digits.substr(at, count), nullptr, 16));
    };
    ZelkGuid guid{};
    guid.data1 = hex(0, 8);
    guid.data2 = static_cast<std::uint16_t>(hex(8, 4));
    guid.data3 = static_cast<std::uint16_t>(hex(12, 4));
    for (std::size_t i = 0; i < 8; ++i) {
        guid.data4[i] = static_cast<std::uint8_t>(hex(16 + 2 * i, 2));
    }
    return guid;
}

bool SameGuid(const ZelkGuid& a, const ZelkGuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

} // namespace activex
