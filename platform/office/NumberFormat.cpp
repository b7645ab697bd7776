/*
 * Turns a cell's number into the text a sheet shows and works out from a format code which kind of
 * text fits. ClassifyNumberFormat resolves the code, and its answer tells a caller whether
 * NumberText, SerialDateText, SerialTimeText or FormatNumber applies. FormatNumber splits the code
 * into sections, breaks one into tokens, settles the commas, scales the value and then places the
 * decimal digits that DecimalDigits supplies. An empty string or nullopt stands for a number that
 * cannot be shown that way. Nothing is kept between calls except one constant table of codes.
 */
#include "platform/office/NumberFormat.h"

#include "platform/office/XmlPartStream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

namespace office {
namespace {

// The bytes of the UTF-8 character that starts at the position.
std::size_t CharacterLength(const std::string& text, std::size_t i) {
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a character, so "年" gives 3. A stray continuation byte
    // at the start still counts as 1, which keeps the callers' scans moving forward.
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

// A number's decimal digits: those before the point without leading zeros ("" for none), and exactly the
// places asked for after it.
struct Decimal {
    // 0.5 to two places is "" and "50". The empty whole part is what lets a "#" placeholder show
    // nothing and a "0" placeholder write its own zero.
    std::string integer;
    std::string fraction;
};

// |value| to the 15 significant digits a spreadsheet keeps, then to the places, halves rounded away from
// zero as the spreadsheet rounds the digits it shows.
Decimal DecimalDigits(double value, std::size_t places) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0) {
        d.fraction.assign(places, '0');
        return d;
    }
    char buffer[64];
    // One digit before the point and 14 after make 15 significant ones: 1234.5 becomes
    // "1.23450000000000e+03".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char ch : text.substr(0, e)) {
        if (ch != '.') {
            digits += ch;
        }
    }
    // from_chars does not accept a leading "+", so the sign is taken off here and applied by hand
    // below.
    std::string_view exponentText = text.substr(e + 1);
    const bool negativeExponent = !exponentText.empty() && exponentText[0] == '-';
    if (!exponentText.empty() && (exponentText[0] == '-' || exponentText[0] == '+')) {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    const int before = (negativeExponent ? -exponent : exponent) + 1; // digits before the point
    // A value below 1 needs zeros between the point and its first digit: 0.00123 has exponent -3,
    // so before is -2 and the fraction starts "00123".
    if (before <= 0) {
        d.fraction = std::string(static_cast<std::size_t>(-before), '0') + digits;
    } else if (static_cast<std::size_t>(before) >= digits.size()) {
        d.integer = digits + std::string(static_cast<std::size_t>(before) - digits.size(), '0');
    } else {
        d.integer = digits.substr(0, static_cast<std::size_t>(before));
        d.fraction = digits.substr(static_cast<std::size_t>(before));
    }
    // Rounding works on the decimal text, not on the double. 2.675 is stored slightly below that
    // value, but its 15 digits read 2.67500000000000, so two places give 2.68.
    if (d.fraction.size() > places) {
        bool carry = d.fraction[places] >= '5';
        d.fraction.resize(places);
        // The carry runs left through the nines, first in the fraction and then in the whole part.
        // 9.995 to two places turns "9" and "99" into "0" and "00" with a carry left over, and the
        // inserted "1" makes it 10.00.
        for (std::size_t i = d.fraction.size(); i > 0 && carry; --i) {
            char& digit = d.fraction[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : static_cast<char>(digit + 1);
        }
        for (std::size_t i = d.integer.size(); i > 0 && carry; --i) {
            char& digit = d.integer[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : static_cast<char>(digit + 1);
        }
        // This also serves an empty whole part: 0.999 to two places becomes "1" and "00".
        if (carry) {
            d.integer.insert(d.integer.begin(), '1');
        }
    } else {
        d.fraction.append(places - d.fraction.size(), '0');
    }
    // find_first_not_of gives npos for an empty or all-zero text; min turns that into the full
    // length, so the whole part becomes "".
    d.integer.erase(0, std::min(d.integer.find_first_not_of('0'), d.integer.size()));
    return d;
}

// The sections of a format code, split at ";" outside quotes, escapes and brackets.
std::vector<std::string> FormatSections(const std::string& code) {
    // Starting with one section means that an empty code still gives one empty section, and
    // callers take the first without a check.
    std::vector<std::string> sections(1);
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == ';' && !quoted && !bracket) {
            sections.emplace_back();
            continue;
        }
        // Quotes, brackets and escapes stay in the section text, because the callers read them
        // again for their meaning.
        sections.back() += ch;
        if (ch == '"') {
            quoted = !quoted;
        } else if (!quoted && ch == '[') {
            bracket = true;
        } else if (!quoted && ch == ']') {
            bracket = false;
        } else if (!quoted && !bracket && (ch == '\\' || ch == '_' || ch == '*') && i + 1 < code.size()) {
            // The byte after an escape is copied unseen, so an escaped ";" does not split and an
            // escaped quote opens nothing: 0\;0;-0 gives the two sections 0\;0 and -0.
            sections.back() += code[++i];
        }
    }
    return sections;
}

// The length test must come first, since std::equal reads as many characters of the text as the
// prefix has. The casts are needed because tolower is undefined for negative values, which the
// bytes of Chinese text can be where char is signed.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

// Below 1E+15 the number is written with 15 significant digits, parsed back, and then printed in
// its shortest form. 0.1 + 0.2 is held as 0.30000000000000004, is rounded to 0.300000000000000,
// reads back as 0.3 and prints "0.3".
std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    // Negative zero compares equal to zero, so it gives "0" here and not the "-0" that to_chars
    // would write.
    if (value == 0) {
        return "0";
    }
    // Fixed notation of the smallest doubles needs more than 300 zeros after the point, hence the
    // size.
    char buffer[512];
    // Fifteen significant digits are what the spreadsheet keeps of a typed number and what it shows.
    auto [roundedEnd, roundedEc] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (roundedEc != std::errc()) {
        return {};
    }
    if (std::fabs(value) >= 1e15) {
        // "1.10101199001011e+17" -> "1.10101199001011E+17", "1.00000000000000e+20" -> "1E+20".
        std::string text(buffer, roundedEnd);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        // The point stops the erasing, so the digit before it stays even when all that follow are
        // zeros.
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.') {
            mantissa.pop_back();
        }
        std::string exponent = text.substr(e + 1);
        if (exponent.size() == 2) {
            exponent.insert(1, "0"); // two digits at least, as the spreadsheet writes them
        }
        return mantissa + "E" + exponent;
    }
    if (std::from_chars(buffer, roundedEnd, value).ec != std::errc()) {
        return {};
    }
    // Without a precision to_chars gives the fewest digits that read back as the same double,
    // which after the rounding above is at most 15.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

// The size test keeps out ordinary text in exponent form: "1E+20" is true, "1E+5" is false because
// its value is below 1E+15. Text with a lower-case "e+" is not matched, as NumberText writes a
// capital.
bool IsLostDigitsNumber(const std::string& text) {
    const std::size_t e = text.find("E+");
    if (e == std::string::npos || e == 0 || e + 2 >= text.size()) {
        return false;
    }
    double value = 0;
    return ParseDouble(text, value) && std::fabs(value) >= 1e15;
}

std::string SerialDateText(double serial, bool date1904) {
    // The upper bound keeps the conversion to an integer in range; dates past the year 9999 are
    // turned away further down.
    if (!std::isfinite(serial) || serial < 0 || serial > 1e7) {
        return {};
    }
    long long days = static_cast<long long>(std::floor(serial));
    // Day numbers count from 1899-12-31 (day 1 is 1900-01-01) and day 60 is the 29 February 1900 the
    // spreadsheet programs pretend exists; from day 61 on they count one too many.
    long long fromCivilEpoch = 0; // days since 1970-01-01
    if (date1904) {
        fromCivilEpoch = days - 24107; // 1904-01-01 is day 0
    } else {
        // Day 0 of the 1900 system stands before its first date, so a bare time such as 0.5 has no
        // date text.
        if (days == 0) {
            return {};
        }
        // Serial 61 becomes 60 and gives 1900-03-01, while serials below 60 count true days from
        // 1900-01-01.
        if (days >= 61) {
            --days;
        }
        fromCivilEpoch = days - 25568; // 1900-01-01 is day 1
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long long z = fromCivilEpoch + 719468;
    // The calendar repeats every 400 years, or 146097 days. Years are counted from 1 March, which
    // puts the leap day at a year's end. Serial 45292 gives z = 739191, so era is 5 and 8706 days
    // remain. The adjustment for negative z makes the division round down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The divisions take out the leap days before dividing by 365: (8706 - 5) / 365 gives year 23
    // of the era, that is 2023 counted from March.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on hold 153 days, which this formula inverts. Day 306 of the March
    // year gives mp 10 and d 1.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March year that began before them, so they take the next
    // civil year: the example ends as 2024-01-01.
    y += m <= 2 ? 1 : 0;
    if (y < 1900 || y > 9999) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", y, m, d);
    return text;
}

std::string SerialTimeText(double serial, bool seconds, bool elapsed) {
    if (!std::isfinite(serial) || serial < 0 || serial > 1e7) {
        return {};
    }
    // The time of a day does not depend on where the days are counted from: both date systems read alike.
    long long total = std::llround(serial * 86400.0);
    // The seconds are rounded before whole days are dropped, so 0.999999 becomes 86400 and reads
    // "00:00", or "24:00" when elapsed.
    if (!elapsed) {
        total %= 86400;
    }
    char text[64];
    // Seconds left out are cut off, not rounded into the minute: 12:30:59 reads "12:30". The width
    // of two is a minimum, so an elapsed 1.5 days reads "36:00".
    if (seconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", total / 3600, total / 60 % 60);
    }
    return text;
}

// The table is built on the first call and is constant afterwards. An id it lacks, such as 0,
// gives "", which ClassifyNumberFormat reads as General. Code 13 writes one question mark as an
// escape because two of them followed by a slash form a trigraph.
std::string BuiltInFormatCode(int numFmtId) {
    // The codes that the spreadsheet programs write as ids alone; the East Asian ones in their Chinese form.
    static const std::map<int, std::string> codes = {
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/??"},
        {14, "yyyy/m/d"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "yyyy/m/d h:mm"},
        {27, "yyyy\"年\"m\"月\""},
        {28, "m\"月\"d\"日\""},
        {29, "m\"月\"d\"日\""},
        {30, "m-d-yy"},
        {31, "yyyy\"年\"m\"月\"d\"日\""},
        {32, "h\"时\"mm\"分\""},
        {33, "h\"时\"mm\"分\"ss\"秒\""},
        {34, "上午/下午h\"时\"mm\"分\""},
        {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {36, "yyyy\"年\"m\"月\""},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mmss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
        {50, "yyyy\"年\"m\"月\""},
        {51, "m\"月\"d\"日\""},
        {52, "yyyy\"年\"m\"月\""},
        {53, "m\"月\"d\"日\""},
        {54, "m\"月\"d\"日\""},
        {55, "上午/下午h\"时\"mm\"分\""},
        {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {57, "yyyy\"年\"m\"月\""},
        {58, "m\"月\"d\"日\""},
    };
    const auto found = codes.find(numFmtId);
    return found == codes.end() ? std::string() : found->second;
}

// Scans the first section for date and time letters, stepping over text that only looks like them,
// then decides which m's are minutes. A date outranks a time, and a time outranks digit
// placeholders.
FormatKind ClassifyNumberFormat(int numFmtId, const std::string& formatCode) {
    const std::string code = formatCode.empty() ? BuiltInFormatCode(numFmtId) : formatCode;
    const std::string section = FormatSections(code).front(); // the first section decides
    std::vector<char> runs; // the date and time letters in order, one per run: y, m, d, h, s
    bool elapsed = false;
    bool halfDay = false;
    bool digits = false;
    bool text = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string_view rest = std::string_view(section).substr(i);
        // Letters inside quotes are plain text, so the d in 0"days" makes no date. An unclosed
        // quote ends the scan.
        if (ch == '"') {
            const std::size_t close = section.find('"', i + 1);
            i = close == std::string::npos ? section.size() : close;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '[') {
            const std::size_t close = std::min(section.find(']', i), section.size());
            const std::string_view inside = std::string_view(section).substr(i + 1, close - i - 1);
            // Only brackets made up of h, m and s alone are elapsed time, such as [h] or [mm]; a
            // colour like [Red] or a locale is skipped.
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                elapsed = true;
                const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
                runs.push_back(unit == 'm' ? 'n' : unit); // elapsed minutes are never months
            }
            i = close;
        } else if (StartsWithIgnoringCase(rest, "general")) {
            i += 6;
        } else if (StartsWithIgnoringCase(rest, "am/pm")) {
            // The marker has to be stepped over whole, or its m's would be taken for months or
            // minutes. The loop's own increment accounts for the last character.
            halfDay = true;
            i += 4;
        } else if (StartsWithIgnoringCase(rest, "a/p")) {
            halfDay = true;
            i += 2;
        } else if (rest.starts_with("上午/下午")) {
            halfDay = true;
            // The size is in bytes, 13 for this marker, because the scan goes byte by byte.
            i += std::string_view("上午/下午").size() - 1;
        } else if (lower == 'e' && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
            ++i; // an exponent
        } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
            // A repeated letter adds one run, and separators add none, so "h:mm:ss" gives h, m, s
            // with each the direct neighbour of the next.
            if (runs.empty() || runs.back() != lower) {
                runs.push_back(lower);
            }
        } else if (ch == '0' || ch == '#' || ch == '?') {
            digits = true;
        } else if (ch == '@') {
            text = true;
        }
    }
    bool date = false;
    bool time = elapsed || halfDay;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        // In "yyyy/m/d h:mm" the first m stands between y and d and is a month; the second follows
        // h and is minutes. In "mm:ss" the following s decides.
        if (runs[k] == 'm') {
            // Minutes follow hours or come before seconds; other m's are months.
            const bool minutes = (k > 0 && runs[k - 1] == 'h') || (k + 1 < runs.size() && runs[k + 1] == 's');
            (minutes ? time : date) = true;
        } else if (runs[k] == 'y' || runs[k] == 'd') {
            date = true;
        } else {
            time = true;
        }
    }
    // Date is tested first because a format with both a date and a time counts as a date.
    if (date) {
        return FormatKind::Date;
    }
    if (time) {
        return FormatKind::Time;
    }
    return digits && !text ? FormatKind::Number : FormatKind::General;
}

// Tokens are neither added nor removed once the section is read, so an index means the same token
// in every later step and in shown. Example: 1234.5 with "#,##0.00" gives "1,234.50".
std::optional<std::string> FormatNumber(double value, const std::string& formatCode) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return std::nullopt;
    }
    const std::vector<std::string> sections = FormatSections(formatCode);
    std::string section = sections[0];
    bool minus = false;
    // With "0;(0)" the value -5 reads "(5)"; with "0" alone it reads "-5", the sign being added at
    // the end. Zero uses the first section unless there is a third.
    if (value < 0 && sections.size() >= 2) {
        section = sections[1]; // the negative section writes its own sign, if any
    } else if (value == 0 && sections.size() >= 3) {
        section = sections[2];
    } else {
        minus = value < 0;
    }
    value = std::fabs(value);

    // The text is filled for literals only. Later steps change the kind to 'x' once a token's
    // content is written elsewhere or is no longer to be shown.
    struct Token {
        char kind; // '0', '#', '?' a digit; '.' the point; ',' a comma; 'l' a literal; 'x' placed by another
        std::string text;
    };
    std::vector<Token> tokens;
    int percent = 0;
    bool point = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        if (ch == '"') {
            // A missing closing quote makes the rest of the section literal.
            const std::size_t close = std::min(section.find('"', i + 1), section.size());
            tokens.push_back({'l', section.substr(i + 1, close - i - 1)});
            i = close;
        } else if (ch == '\\' && i + 1 < section.size()) {
            const std::size_t length = CharacterLength(section, i + 1);
            tokens.push_back({'l', section.substr(i + 1, length)});
            i += length;
        } else if (ch == '_' && i + 1 < section.size()) {
            tokens.push_back({'l', " "}); // the width of the next character
            i += CharacterLength(section, i + 1);
        } else if (ch == '*' && i + 1 < section.size()) {
            i += CharacterLength(section, i + 1); // a fill to the cell's width
        } else if (ch == '[') {
            const std::size_t close = std::min(section.find(']', i), section.size());
            const std::string inside = section.substr(i + 1, close - i - 1);
            if (!inside.empty() && (inside[0] == '<' || inside[0] == '>' || inside[0] == '=')) {
                return std::nullopt; // a condition
            }
            if (!inside.empty() && inside[0] == '$') {
                // The sign lies between "$" and "-": [$¥-804] gives "¥". With only a locale, as in
                // [$-409], the length is 0 and the literal is empty; without "-" the sign runs to
                // the bracket.
                tokens.push_back({'l', inside.substr(1, inside.find('-') - 1)}); // a currency sign
            }
            i = close; // colours and locales show nothing
        } else if (ch == '0' || ch == '#' || ch == '?') {
            tokens.push_back({ch, {}});
        } else if (ch == '.' && !point) {
            // Only the first point separates the decimals; a later one falls through to the last
            // branch and is shown as text.
            point = true;
            tokens.push_back({'.', {}});
        } else if (ch == ',') {
            tokens.push_back({',', {}});
        } else if (ch == '%') {
            // Each percent sign is both shown and counted, as each multiplies the value by 100
            // further down.
            ++percent;
            tokens.push_back({'l', "%"});
        } else if (ch == 'E' || ch == 'e' || ch == '/' || ch == '@' || ch == 'G' || ch == 'g') {
            return std::nullopt; // exponents, fractions, text and General are not placed here
        } else {
            // A character of several bytes becomes several literals here, and they join again in
            // the output.
            tokens.push_back({'l', std::string(1, ch)});
        }
    }
    // The range test lets callers ask about the position after the last token. The tokens are held
    // by reference, so a placeholder turned into 'x' no longer counts.
    auto isDigit = [&tokens](std::size_t k) {
        return k < tokens.size() && (tokens[k].kind == '0' || tokens[k].kind == '#' || tokens[k].kind == '?');
    };
    // Without a point this is tokens.size(): every placeholder then belongs to the whole part and
    // the fraction loop does not run.
    const std::size_t pointAt = static_cast<std::size_t>(
        std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == '.'; }) - tokens.begin());
    std::size_t firstInteger = tokens.size();
    std::size_t lastInteger = tokens.size();
    std::size_t places = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (isDigit(k) && k < pointAt) {
            firstInteger = std::min(firstInteger, k);
            lastInteger = k;
        } else if (isDigit(k)) {
            ++places;
        }
    }
    // An empty section gives an empty text, not nullopt, and so hides the value: zero in "0;-0;"
    // shows nothing.
    if (firstInteger == tokens.size() && places == 0) {
        std::string literal; // a section of text alone, such as the zero section's "-" or "零"
        for (const Token& t : tokens) {
            literal += t.kind == 'l' ? t.text : t.kind == ',' ? "," : ".";
        }
        return literal;
    }
    // A comma between digits of the whole part groups them by thousands; commas after the last digit
    // divide by a thousand each; others are shown.
    bool grouping = false;
    int thousands = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != ',') {
            continue;
        }
        std::size_t before = k;
        // Commas of the same run that were already settled are 'x' by now; passing them too lets
        // each comma of "0,," find the digit before the run.
        while (before > 0 && (tokens[before - 1].kind == ',' || tokens[before - 1].kind == 'x')) {
            --before;
        }
        std::size_t after = k;
        while (after < tokens.size() && tokens[after].kind == ',') {
            ++after;
        }
        const bool digitBefore = before > 0 && isDigit(before - 1);
        bool digitLater = false;
        for (std::size_t j = after; j < tokens.size() && !digitLater; ++j) {
            digitLater = isDigit(j);
        }
        // A comma must touch a placeholder on both sides to group, as in "#,##0".
        if (digitBefore && isDigit(after) && k < pointAt) {
            grouping = true;
            tokens[k].kind = 'x';
        } else if (digitBefore && (!digitLater || (after < tokens.size() && tokens[after].kind == '.'))) {
            // 12345678 in "0,," is divided twice and shows "12"; commas right before the point, as
            // in "0,.0", divide as well.
            ++thousands;
            tokens[k].kind = 'x';
        } else {
            tokens[k] = {'l', ","};
        }
    }
    // Scaling comes before rounding, so the places apply to what is shown. 0.07 * 100 gives
    // 7.000000000000001 in binary, and the 15 digits of DecimalDigits drop the excess.
    const double scaled = value * std::pow(100.0, percent) / std::pow(1000.0, thousands);
    const Decimal d = DecimalDigits(scaled, places);

    std::vector<std::string> shown(tokens.size());
    if (firstInteger < tokens.size()) {
        if (grouping) {
            // The number of "0" placeholders is the least width of the whole part: 5 in "0,000" is
            // padded to "0005" and shows "0,005".
            std::size_t zeros = 0;
            for (std::size_t k = firstInteger; k <= lastInteger; ++k) {
                zeros += tokens[k].kind == '0' ? 1 : 0;
            }
            std::string digits = d.integer;
            if (digits.size() < zeros) {
                digits.insert(0, zeros - digits.size(), '0');
            }
            std::string grouped;
            for (std::size_t i = 0; i < digits.size(); ++i) {
                // A comma goes in wherever the digits still to come are a multiple of three:
                // 1234567 takes one before the 2 and one before the 5.
                if (i > 0 && (digits.size() - i) % 3 == 0) {
                    grouped += ',';
                }
                grouped += digits[i];
            }
            // The first placeholder carries the whole grouped text, so the rest of the whole part
            // must write nothing.
            shown[firstInteger] = grouped;
            for (std::size_t k = firstInteger + 1; k <= lastInteger; ++k) {
                tokens[k].kind = 'x';
            }
        } else {
            // Digits fill the placeholders from the right; the first placeholder takes all that are left.
            std::size_t left = d.integer.size();
            // The decrement inside the test lets the loop reach firstInteger, even when that is 0,
            // without wrapping round. 1234 in "00-00" fills 4, 3, 2, 1 from the right and shows
            // "12-34".
            for (std::size_t k = lastInteger + 1; k-- > firstInteger;) {
                if (!isDigit(k)) {
                    continue;
                }
                if (left > 0) {
                    shown[k] = d.integer[--left];
                } else {
                    shown[k] = tokens[k].kind == '0' ? "0" : tokens[k].kind == '?' ? " " : "";
                }
                // Digits beyond the placeholders are kept: 1234 in "0" puts "4" in the placeholder
                // and then "123" in front of it.
                if (k == firstInteger && left > 0) {
                    shown[k].insert(0, d.integer.substr(0, left));
                    left = 0;
                }
            }
        }
    }
    std::size_t place = 0;
    std::vector<std::size_t> fractionAt;
    for (std::size_t k = pointAt + 1; k < tokens.size(); ++k) {
        if (isDigit(k)) {
            // DecimalDigits was asked for as many places as there are placeholders after the
            // point, so each finds its digit.
            shown[k] = d.fraction[place++];
            fractionAt.push_back(k);
        }
    }
    // Trailing zeros of optional places are not shown ("#"), or shown as spaces ("?").
    for (std::size_t i = fractionAt.size(); i > 0; --i) {
        const std::size_t k = fractionAt[i - 1];
        // The first digit that is not zero, or a "0" placeholder, ends the trimming: 1.5 in
        // "0.0##" shows "1.5". The point stays in any case, so 1 in "0.##" shows "1.".
        if (shown[k] != "0" || tokens[k].kind == '0') {
            break;
        }
        shown[k] = tokens[k].kind == '?' ? " " : "";
    }
    // The sign goes before every literal of the section, so -5 in "$0" reads "-$5".
    std::string out = minus ? "-" : "";
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        switch (tokens[k].kind) {
        case 'l':
            out += tokens[k].text;
            break;
        case '.':
            out += '.';
            break;
        case 'x': // a comma or digit placed by another token
            break;
        // Only placeholders arrive here, since the comma step has turned each ',' into 'x' or 'l'.
        default:
            out += shown[k];
            break;
        }
    }
    return out;
}

} // namespace office
