// Pinyin initials of Chinese text, and the natural order of texts with numbers in them.
#include "common/text/CFuncString.h"

#include "platform/text/Gbk.h"
#include "platform/text/PinyinOrder.h"

#include <array>

namespace {

// An entry holds just its lower bound: a range ends before the next entry's first, and the last
// one ends at kLastLevelOneCode.
struct InitialRange {
    int first; // zone-position code of the first character with this initial
    char letter;
};

// GB2312 level-1 characters stand in pinyin order; each letter runs up to the next one's first code.
constexpr std::array<InitialRange, 23> kInitialRanges{{
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'}, {2594, 'H'},
    {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'},
    {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
}};
constexpr int kLastLevelOneCode = 5589;
constexpr int kLevelTwoCodeReadAsY = 5919;

// The text whose initials name a statistics table of its own.
constexpr std::string_view kReminderCard = "提醒卡";
constexpr std::string_view kReminderCardCategory = "三卡类别";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view NextCharacter(std::string_view text, std::size_t& pos) {
    std::size_t start = pos;
    text::NextCodePoint(text, pos);
    return text.substr(start, pos - start);
}

// Compares the digit runs at a and b by their value; advances both past them.
int CompareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    auto run = [](std::string_view s, std::size_t& pos) {
        std::size_t start = pos;
        while (pos < s.size() && IsDigit(s[pos])) {
            ++pos;
        }
        std::string_view digits = s.substr(start, pos - start);
        // Leading zeros don't count, and a run of nothing but zeros becomes empty, so 007 equals 7
        // and 000 equals 0.
        std::size_t firstSignificant = digits.find_first_not_of('0');
        return firstSignificant == std::string_view::npos ? std::string_view() : digits.substr(firstSignificant);
    };
    std::string_view x = run(a, i);
    std::string_view y = run(b, j);
    // With leading zeros gone the longer run is the larger number, and at equal length byte order
    // is number order. The runs are not converted to integers, so long ones can't overflow.
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::string CFuncString::GetPinyinInitials(std::string_view text) {
    // Replaced on an exact match, not when the text merely contains the word; the initials then
    // come out as SKLB.
    if (text == kReminderCard) {
        text = kReminderCardCategory;
    }
    std::string initials;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = text::NextCodePoint(text, pos);
        if (cp < 0x80) {
            initials.push_back(static_cast<char>(cp));
            continue;
        }
        auto code = text::GbkCodeOf(cp);
        if (!code || *code <= 0xFF) {
            continue;
        }
        unsigned lead = *code >> 8;
        unsigned trail = *code & 0xFF;
        // In the GB2312 area both bytes are 0xA1 or above, and zone and position are the bytes
        // less 160. 啊 is 0xB0A1, zone 16 and position 1, so its code is 1601 and its initial A.
        if (lead >= 0xA1 && trail >= 0xA1) {
            initials += PinyinInitialOfCode(static_cast<int>((lead - 160) * 100 + (trail - 160)));
        }
    }
    return initials;
}

std::string CFuncString::PinyinInitialOfCode(int code) {
    // This code lies above kLastLevelOneCode, so it has to be tested before the range check turns
    // it away.
    if (code == kLevelTwoCodeReadAsY) {
        return "Y";
    }
    if (code < kInitialRanges.front().first || code > kLastLevelOneCode) {
        return {};
    }
    char letter = kInitialRanges.front().letter;
    // The last entry whose first isn't above the code wins, which needs the table in ascending
    // order: 1700 passes 1637 but not 1833 and gives B.
    for (const auto& range : kInitialRanges) {
        if (code >= range.first) {
            letter = range.letter;
        }
    }
    return std::string(1, letter);
}

int CFuncString::CompareNatural(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Digits are compared by value when both sides stand at one, which puts 图2 before 图10.
        // Equal runs may differ in length, as 07 and 7 do, so a result of 0 doesn't mean identical
        // texts.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (int c = CompareDigitRuns(a, i, b, j); c != 0) {
                return c;
            }
            continue;
        }
        if (int c = text::ComparePinyin(NextCharacter(a, i), NextCharacter(b, j)); c != 0) {
            return c;
        }
    }
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}
