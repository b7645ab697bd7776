/*
 * Compares two texts by a key made for each: its GBK bytes, with bytes from "A" to "Z" lowered.
 */
#include "platform/text/PinyinOrder.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <string>

namespace text {
namespace {

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string SortKey(std::string_view utf8) {
    // Pure ASCII texts (ids, numbers, most keys) skip the codec.
    std::string key = IsAscii(utf8) ? std::string(utf8) : Utf8ToGbkLossy(utf8);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

} // namespace

int ComparePinyin(std::string_view a, std::string_view b) {
    // std::string compares bytes as unsigned, so ASCII sorts before Chinese characters, whose lead
    // bytes are 0x81 or more.
    int c = SortKey(a).compare(SortKey(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace text
