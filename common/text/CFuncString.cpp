/*
 * Converts between texts and numbers, colours, rectangles and lists without throwing on malformed
 * input: a parser takes the leading part it understands and falls back to a default such as 0 or
 * white. StringToInt and StringToDouble do the reading that the other parsers build on, and the
 * colour and rectangle readers first strip their wrapper text and cut the rest with SplitString.
 * Results too large for the integer type stop at its limits instead of wrapping. FormatDecimalText
 * rounds on the characters themselves, so its result does not pass through a double.
 */
#include "common/text/CFuncString.h"

#include "common/text/CWideString.h"
#include "common/text/FormatC.h"
#include "platform/text/Gbk.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// Compares against fixed characters, because isspace depends on the locale and must not be given
// the negative char values that UTF-8 bytes can have.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the leading decimal number at pos (sign, digits, point, exponent), 0 when none.
std::size_t DecimalNumberLength(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    std::size_t digits = 0;
    while (end < text.size() && IsDigit(text[end])) {
        ++end, ++digits;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && IsDigit(text[end])) {
            ++end, ++digits;
        }
    }
    // A sign or a point without a digit is no number, while ".5" and "5." both count.
    if (digits == 0) {
        return 0;
    }
    // The exponent is taken only when a digit follows it, so "2e" and "2e+" give length 1 and
    // "2e+3" gives 4.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < text.size() && IsDigit(text[exponent])) {
            while (exponent < text.size() && IsDigit(text[exponent])) {
                ++exponent;
            }
            end = exponent;
        }
    }
    return end - pos;
}

// Number texts are read with "." whatever locale the program runs in.
locale_t CLocale() {
    // Created on the first call and kept for the life of the program, so callers must not free it.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::int64_t ClampToInt64(double value) {
    // As a double this constant is exactly 2^63, one above the largest int64, so the tests below
    // need >= to keep the final cast in range.
    constexpr double kLimit = 9223372036854775807.0;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// Casting NaN or an out-of-range double to int is undefined, so those cases are settled before the
// cast, which then drops the fraction.
int ClampToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The part must not be empty, since an empty one would be found at the same place forever. The
// search resumes where the erased text stood.
std::string RemoveAll(std::string text, std::string_view part) {
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos)) {
        text.erase(pos, part.size());
    }
    return text;
}

} // namespace

CFuncString::~CFuncString() = default;

int CFuncString::StringToInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos++] == '-';
    }
    std::int64_t value = 0;
    // The limit is 2^31, one more than the largest int, so that "-2147483648" can be held before
    // negation. Capping at every digit keeps value * 10 far inside 64 bits however long the digit
    // run is.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = std::min(value * 10 + (text[pos] - '0'), kLimit);
    }
    // Only the positive side needs the second cap: 2^31 becomes 2147483647, while -2^31 already
    // fits an int.
    value = negative ? -value : std::min<std::int64_t>(value, std::numeric_limits<int>::max());
    return static_cast<int>(value);
}

double CFuncString::StringToDouble(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    std::size_t length = DecimalNumberLength(text, pos);
    if (length == 0) {
        return 0.0;
    }
    // strtod_l sees only the measured number, copied to get a terminating zero. This also keeps
    // out forms it would accept by itself, such as hexadecimal, "inf" and "nan".
    std::string number(text.substr(pos, length));
    return strtod_l(number.c_str(), nullptr, CLocale());
}

// Rounds up to the next whole number: "2.1" is cut to 2 and raised to 3, "-2.1" is cut to -2 and
// stays.
int CFuncString::StringToIntCeil(std::string_view text) {
    double value = StringToDouble(text);
    int whole = ClampToInt(value);
    // Truncation already rounds a negative fraction up.
    return (value > whole && whole < std::numeric_limits<int>::max()) ? whole + 1 : whole;
}

bool CFuncString::StringToBool(std::string_view text) {
    return text == "TRUE" || text == "true";
}

// Stricter than StringToDouble: the whole text must fit, with a sign only in front, at most one
// point, no blanks and no exponent.
bool CFuncString::IsNumericText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    char first = text[0];
    if (!IsDigit(first) && first != '.' && first != '+' && first != '-') {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!IsDigit(text[i]) && text[i] != '.') {
            return false;
        }
    }
    return std::count(text.begin(), text.end(), '.') <= 1;
}

std::uint32_t CFuncString::StringToColor(std::string_view text) {
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    std::string upper(text);
    // Upper-casing comes first so that "rgb(" is stripped as well; letters are mapped by hand to
    // leave other bytes alone.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    std::vector<std::string> parts;
    SplitString(RemoveAll(RemoveAll(upper, "RGB("), ")"), ',', parts);
    if (parts.size() != 3) {
        return kWhite;
    }
    // Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255. "RGB(255,128,0)" gives 255 +
    // 128 * 256 = 0x0080FF.
    auto channel = [&](int i) { return static_cast<std::uint32_t>(StringToInt(parts[i])) & 0xFF; };
    return channel(0) | channel(1) << 8 | channel(2) << 16;
}

// Reads what RectToString writes. The prefix is matched with its exact case, and parts after the
// fourth are ignored.
gdi::Rect CFuncString::StringToRect(std::string_view text) {
    std::vector<std::string> parts;
    SplitString(RemoveAll(RemoveAll(std::string(text), "CRect("), ")"), '|', parts);
    auto part = [&](std::size_t i) { return i < parts.size() ? StringToInt(parts[i]) : 0; };
    return gdi::Rect{part(0), part(1), part(2), part(3)};
}

// The test of whole comes first, so a whole of 0 or less gives 100 whatever the part is. Otherwise
// the result is cut, not rounded: 2 of 3 gives 66.
int CFuncString::PercentOf(int part, int whole) {
    if (whole <= 0) {
        return 100;
    }
    if (part < 0) {
        return 0;
    }
    if (part >= whole) {
        return 100;
    }
    // The product is formed in 64 bits because part * 100 can exceed an int.
    return static_cast<int>(static_cast<std::int64_t>(part) * 100 / whole);
}

std::string CFuncString::IntToString(int value) {
    return FormatC("%d", value);
}

std::string CFuncString::FloatToString(float value) {
    return FormatC("%f", static_cast<double>(value));
}

std::string CFuncString::DoubleToString(double value, int decimals) {
    return FormatC("%.*f", std::clamp(decimals, 0, 340), value);
}

std::string CFuncString::TrimNumberZeros(std::string_view text) {
    if (text == "0" || text == "-0" || text == "0.0") {
        return "0";
    }
    std::string result(text);
    // Zeros are cut only behind a point, so "100" stays as it is, "1.500" becomes "1.5" and "2.00"
    // loses its point too.
    if (result.find('.') != std::string::npos) {
        while (!result.empty() && result.back() == '0') {
            result.pop_back();
        }
        if (!result.empty() && result.back() == '.') {
            result.pop_back();
        }
    }
    return result;
}

// The width counts GBK bytes, so a Chinese character takes two places. A text already that wide is
// returned uncut.
std::string CFuncString::PadLeftZeros(std::string_view text, int width) {
    auto length = static_cast<std::int64_t>(text::GbkLength(text));
    std::string result;
    if (width > length) {
        result.assign(static_cast<std::size_t>(width - length), '0');
    }
    return result.append(text);
}

std::string CFuncString::FormatDecimalText(std::string_view text, int places, bool round, bool carry) {
    if (!IsNumericText(text)) {
        // The message does not end the call; formatting goes on with the text as given.
        ui::MessageBox("非法数字不能进行格式化");
    }
    places = std::max(places, 0);
    // Positions are byte positions of the GBK form, as the stored number texts have them.
    std::string s = text::Utf8ToGbkLossy(text);
    auto back = [](const std::string& gbk) { return text::GbkToUtf8Lossy(gbk); };
    std::size_t dot = s.find('.');
    if (dot == std::string::npos) {
        if (places > 0) {
            s += '.';
            s.append(static_cast<std::size_t>(places), '0');
        }
        return back(s);
    }
    if (dot == 0) {
        return back(s);
    }
    // Length to keep: the digits before the point, the point and the wanted places. "1.995" with 2
    // places gives 1 + 2 + 1 = 4, which leaves "1.99" and makes '5' the deciding digit.
    std::size_t keep = dot + static_cast<std::size_t>(places) + 1;
    if (keep >= s.size()) {
        s.append(keep - s.size(), '0');
        return back(s);
    }
    char next = s[keep];
    s.resize(keep);
    if (!round || next < '5') {
        return back(s);
    }
    // The carry runs through the digits; a sign in front stays in front of a new leading "1".
    std::size_t first = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool carried = true;
    // Walks from the last kept digit to the front, turning each 9 into 0 until a smaller digit
    // takes the carry: "1.99" becomes "2.00".
    for (std::size_t i = keep; i-- > first;) {
        if (s[i] == '.') {
            continue;
        }
        if (s[i] == '9') {
            s[i] = '0';
            continue;
        }
        ++s[i];
        carried = false;
        break;
    }
    // Still carried means that all digits were 9. With carry set, "9.99" to one place becomes
    // "10.0"; without it the length is kept and the result is "0.0".
    if (carried && carry) {
        s.insert(first, 1, '1');
    }
    return back(s);
}

std::int64_t CFuncString::RoundFloat(float value) {
    return RoundDouble(static_cast<double>(value));
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, unlike RoundToDecimals,
// which gives -3 for the latter at 0 places.
std::int64_t CFuncString::RoundDouble(double value) {
    return ClampToInt64(std::floor(value + 0.5));
}

double CFuncString::RoundToDecimals(double value, int places) {
    if (!std::isfinite(value)) {
        return value;
    }
    places = std::clamp(places, 0, 15);
    // Halves round away from zero on both sides of it.
    double magnitude = std::fabs(value);
    double scale = std::pow(10.0, places);
    // Adds half a unit of the last kept place, so that cutting afterwards rounds: 1.25 to one
    // place becomes 1.25 + 0.05 = 1.3.
    double shifted = magnitude + 5.0 / (scale * 10.0);
    double whole = std::trunc(shifted);
    // Only the fraction is scaled, so a large whole part is not multiplied and loses no digits
    // that way.
    double result = whole + std::trunc(scale * (shifted - whole)) / scale;
    return value < 0 ? -result : result;
}

std::string CFuncString::RectToString(int left, int top, int right, int bottom) {
    return FormatC("CRect(%d|%d|%d|%d)", left, top, right, bottom);
}

// Gives one part more than there are separators, empty ones included: "a,,b" gives three and an
// empty text gives one empty part. The text must not point into parts, which is cleared first.
void CFuncString::SplitString(std::string_view text, char separator, std::vector<std::string>& parts) {
    parts.clear();
    for (std::size_t pos = text.find(separator); pos != std::string_view::npos; pos = text.find(separator)) {
        parts.emplace_back(text.substr(0, pos));
        text.remove_prefix(pos + 1);
    }
    parts.emplace_back(text);
}

bool CFuncString::StringArrayContains(const std::vector<std::string>& array, std::string_view text) {
    return std::find(array.begin(), array.end(), text) != array.end();
}

// Goes through the wide form so that start and count do not cut a UTF-8 sequence in two.
std::string CFuncString::MidByChars(std::string_view text, int start, int count) {
    return CWideString::FromUtf8(text).Mid(start, count).ToUtf8();
}
