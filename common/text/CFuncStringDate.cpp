// Date texts: the current time, a date's day part, days added, month-day and month forms, a month's last day.
#include "common/text/CFuncString.h"

#include "platform/text/DateText.h"

#include <chrono>
#include <cstdio>

namespace {

// The arguments must match the format's conversions, as for printf. A negative result from
// snprintf gives the empty text.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// Zero-padded, so for years of up to four digits the date takes exactly the first 10 characters,
// which GetCurrentTimeString relies on.
std::string FormatDateTime(const text::DateTimeParts& p) {
    return Format("%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

text::DateTimeParts LocalParts(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return text::DateTimeParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace

std::string CFuncString::GetCurrentTimeString(bool withTime) {
    text::DateTimeParts now = LocalParts(std::time(nullptr));
    std::string text = FormatDateTime(now);
    return withTime ? text : text.substr(0, 10);
}

// Fields are not padded here: a time may read "2024-3-5 9:7:2", so these texts do not sort by
// time.
std::string CFuncString::TimeToString(std::time_t time) {
    text::DateTimeParts p = LocalParts(time);
    return Format("%d-%d-%d %d:%d:%d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// Cuts at the first blank without checking for a date. A text with no blank, or with one in front,
// comes back whole.
std::string CFuncString::DatePartOfText(std::string_view text) {
    std::size_t blank = text.find(' ');
    return std::string(blank != std::string_view::npos && blank != 0 ? text.substr(0, blank) : text);
}

std::string CFuncString::AddDaysToDateText(std::string_view text, int days) {
    // Zero days returns the text untouched and unparsed, so its form is kept; other counts give
    // the full form with the time.
    if (days == 0) {
        return std::string(text);
    }
    auto parts = text::ParseDateTimeText(text);
    if (!parts) {
        return {};
    }
    // Whole calendar days, so that the time of day is kept on either side of a clock change.
    using namespace std::chrono;
    // Going through a day count lets the calendar types carry over month and year ends: 2024-01-31
    // plus 1 day is 2024-02-01. Negative days go back.
    sys_days date = year_month_day{year{parts->year}, month{static_cast<unsigned>(parts->month)},
                                   day{static_cast<unsigned>(parts->day)}};
    year_month_day moved{date + std::chrono::days{days}};
    // Only the date fields are replaced; hour, minute and second stay as parsed.
    parts->year = static_cast<int>(moved.year());
    parts->month = static_cast<int>(static_cast<unsigned>(moved.month()));
    parts->day = static_cast<int>(static_cast<unsigned>(moved.day()));
    return FormatDateTime(*parts);
}

std::string CFuncString::DateTextToMonthDay(std::string_view text) {
    auto parts = text::ParseDateTimeText(text);
    return parts ? Format("%02d-%02d", parts->month, parts->day) : std::string();
}

std::string CFuncString::DateTextToMonth(std::string_view text) {
    auto parts = text::ParseDateTimeText(text);
    return parts ? Format("%02d", parts->month) : std::string();
}

// The year matters for February, so it goes to DaysInMonth with the month. The month is written
// without padding, as in "2024-4-30".
std::string CFuncString::LastDayOfMonthText(std::string_view text) {
    auto parts = text::ParseDateTimeText(text);
    return parts ? Format("%d-%d-%d", parts->year, parts->month, text::DaysInMonth(parts->year, parts->month))
                 : std::string();
}
