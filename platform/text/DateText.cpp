/*
 * Reads a date and an optional time of day in one pass from left to right. ParseDateTimeText moves
 * a single Reader along the text; ReadDate and then ReadTime take what they recognise and fill the
 * same parts, and a failure in either ends the parse. Ranges are checked last, on the finished
 * numbers: a month 13 passes the reading and is refused by IsValid.
 */
#include "platform/text/DateText.h"

namespace text {
namespace {

constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }

    // 1 to maxDigits decimal digits.
    bool Number(int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        while (m_pos < m_text.size() && digits < maxDigits && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        // A digit still waiting means the number is longer than allowed: "123" read as a month
        // fails, rather than giving 12 and leaving the 3 behind.
        return digits > 0 && !NextIsDigit();
    }

    // Without a match the position stays where it was, so a caller can try one literal and then
    // another.
    bool Skip(std::string_view literal) {
        if (m_text.substr(m_pos, literal.size()) != literal) {
            return false;
        }
        m_pos += literal.size();
        return true;
    }

    bool SkipBlanks() {
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) {
            ++m_pos;
        }
        return m_pos > start;
    }

    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    std::size_t Pos() const { return m_pos; }

private:
    bool NextIsDigit() const { return m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

constexpr int kStoredYearDigits = 4;
constexpr int kMaxFractionDigits = 9;

bool ReadDate(Reader& in, DateTimeParts& parts, DateTextForm form) {
    const std::size_t start = in.Pos();
    // Number accepts one to four digits, so the stored form also measures how far the reader
    // moved: "125-1-2" fails there, while the written form takes it as the year 125.
    if (!in.Number(kStoredYearDigits, parts.year) ||
        (form == DateTextForm::Stored && in.Pos() - start != kStoredYearDigits)) {
        return false;
    }
    if (form == DateTextForm::Written && in.Skip("年")) {
        // The closing 日 may be missing: the comma expression gives true either way.
        return in.Number(2, parts.month) && in.Skip("月") && in.Number(2, parts.day) && (in.Skip("日"), true);
    }
    char separator = in.Peek();
    if (separator != '-' && separator != '/' && separator != '.') {
        return false;
    }
    // Both separators must be the same character: "2024-3/5" fails at the second one.
    std::string_view sep(&separator, 1);
    return in.Skip(sep) && in.Number(2, parts.month) && in.Skip(sep) && in.Number(2, parts.day);
}

bool ReadTime(Reader& in, DateTimeParts& parts, DateTextForm form) {
    if (!in.Number(2, parts.hour) || !in.Skip(":") || !in.Number(2, parts.minute)) {
        return false;
    }
    if (!in.Skip(":")) {
        return true;
    }
    if (!in.Number(2, parts.second)) {
        return false;
    }
    int fraction = 0;
    // The fraction is read only to get past it; nine digits at most keep the value within an int.
    return form != DateTextForm::Stored || !in.Skip(".") || in.Number(kMaxFractionDigits, fraction);
}

bool IsValid(const DateTimeParts& p) {
    // The month is checked before the day because DaysInMonth answers 31 for a month outside 1 to
    // 12.
    return p.year >= kFirstYear && p.year <= kLastYear && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= DaysInMonth(p.year, p.month) && p.hour < 24 && p.minute < 60 && p.second < 60;
}

} // namespace

int DaysInMonth(int year, int month) {
    switch (month) {
    case 2:
        return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

std::optional<DateTimeParts> ParseDateTimeText(std::string_view text, DateTextForm form) {
    Reader in(text);
    DateTimeParts parts;
    in.SkipBlanks();
    if (!ReadDate(in, parts, form)) {
        return std::nullopt;
    }
    // A stored time follows one blank or a "T"; a written one any blanks.
    bool apart = false;
    if (form == DateTextForm::Stored) {
        apart = in.Skip("T") || in.Skip(" ");
        if (apart) {
            in.SkipBlanks();
        }
    } else {
        apart = in.SkipBlanks();
    }
    // A blank with nothing after it is no time: the date stands and the time fields stay 0.
    if (apart && !in.AtEnd() && !ReadTime(in, parts, form)) {
        return std::nullopt;
    }
    in.SkipBlanks();
    if (!in.AtEnd() || !IsValid(parts)) {
        return std::nullopt;
    }
    return parts;
}

} // namespace text
