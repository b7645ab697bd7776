// Money texts: digits in capitals, amounts grouped and written out in capitals.
#include "common/text/CFuncString.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The index is the digit's value, so '7' minus '0' picks 柒.
constexpr std::array<std::string_view, 10> kCapitalDigits{"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
// Units of the integer places counted from the last digit; higher places are not written.
constexpr std::array<std::string_view, 12> kIntegerUnits{"元", "拾", "佰", "仟", "万", "拾",
                                                         "佰", "仟", "亿", "拾", "佰", "仟"};
constexpr std::array<std::string_view, 2> kDecimalUnits{"角", "分"};
constexpr std::string_view kZero = "零";
constexpr std::string_view kWhole = "整";

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so one pass takes one 零 off a run: 零零元 would
    // become 零元. AmountToCapitals therefore keeps two 零 from standing together before it calls
    // this.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

} // namespace

std::string CFuncString::DigitToCapital(std::string_view digit) {
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
        return {};
    }
    return std::string(kCapitalDigits[static_cast<std::size_t>(digit[0] - '0')]);
}

std::string CFuncString::FormatMoneyText(std::string_view amount) {
    if (amount.empty()) {
        return {};
    }
    std::size_t dot = amount.find('.');
    // Without a dot the count is npos, and the whole text is the integer part.
    std::string_view integer = amount.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : amount.substr(dot + 1);
    // A sign stands in front of the groups, not in one.
    std::string_view sign;
    if (!integer.empty() && (integer[0] == '-' || integer[0] == '+')) {
        sign = integer.substr(0, 1);
        integer.remove_prefix(1);
    }
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three, but not before
        // the first one: 1234567 gets them at i = 1 and i = 4 and becomes 1,234,567.
        if (i > 0 && (integer.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += integer[i];
    }
    std::string result = "￥";
    result.append(sign).append(grouped);
    if (!fraction.empty()) {
        result.append(".").append(fraction);
    }
    return result;
}

std::string CFuncString::AmountToCapitals(double amount) {
    // Negated so that NaN, for which amount > 0 is false, is turned away together with zero and
    // negative amounts.
    if (!(amount > 0)) {
        return {};
    }
    std::string number = TrimNumberZeros(DoubleToString(amount, 2));
    std::size_t dot = number.find('.');
    std::string_view integer = std::string_view(number).substr(0, dot);
    std::string_view fraction =
        dot == std::string::npos ? std::string_view() : std::string_view(number).substr(dot + 1);

    std::vector<std::string> pieces; // from the highest place to the lowest
    // Below one the integer part is left out, so the number text 0.5 gives 伍角 with no 元 in front.
    if (dot == std::string::npos || amount >= 1) {
        std::size_t places = std::min(integer.size(), kIntegerUnits.size());
        for (std::size_t place = places; place-- > 0;) {
            // The place counts from the last digit and also picks the unit: in 1050 the 1 stands
            // at place 3 and becomes 壹仟.
            char digit = integer[integer.size() - 1 - place];
            pieces.push_back(DigitToCapital(std::string_view(&digit, 1)).append(kIntegerUnits[place]));
        }
    }
    for (std::size_t i = 0; i < fraction.size() && i < kDecimalUnits.size(); ++i) {
        pieces.push_back(DigitToCapital(fraction.substr(i, 1)).append(kDecimalUnits[i]));
    }

    std::string result;
    // A zero place loses its unit and a run of them leaves one 零, except that 亿, 万 and 元 stay. For
    // 1050 the pieces 壹仟, 零佰, 伍拾 and 零元 join to 壹仟零伍拾元.
    for (const std::string& piece : pieces) {
        if (piece.find(kZero) == std::string::npos) {
            result += piece;
        } else if (piece == "零亿" || piece == "零万" || piece == "零元") {
            result += piece.substr(kZero.size());
        } else if (!EndsWith(result, kZero)) {
            result += kZero;
        }
    }
    // A 零 written for lower places can end up right before a kept unit: 20000 reads 贰万零元 at this
    // point and becomes 贰万元.
    ReplaceAll(result, "零元", "元");
    ReplaceAll(result, "零万", "万");
    ReplaceAll(result, "零亿", "亿");
    return result.append(kWhole);
}
