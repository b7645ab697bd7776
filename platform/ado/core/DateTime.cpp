/*
 * Converts between calendar dates, day-count serials and text. Both serial directions go through a
 * count of days from 1970-01-01, shifted by kSerialEpochDays so that 1899-12-30 becomes day 0. The
 * two civil-date helpers are inverses of each other and do no range checks, so FromSerial bounds
 * its input itself.
 */
#include "platform/ado/core/DateTime.h"

#include "platform/text/DateText.h"

#include <cmath>
#include <cstdio>

namespace ado {
namespace {

constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr long kSerialEpochDays = -25569; // 1899-12-30 counted from 1970-01-01
constexpr double kSecondsPerDay = 86400.0;

// Days from 1970-01-01 (proleptic Gregorian), after H. Hinnant's civil-date algorithms.
long DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, so a leap day falls at its end: January 2000 belongs to year
    // 1999 here.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

} // namespace

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    const std::optional<text::DateTimeParts> parts = text::ParseDateTimeText(text, text::DateTextForm::Stored);
    if (!parts) {
        return std::nullopt;
    }
    return DateTime{parts->year, parts->month, parts->day, parts->hour, parts->minute, parts->second};
}

std::optional<DateTime> DateTime::FromSerial(double serial) {
    if (!std::isfinite(serial)) {
        return std::nullopt;
    }
    // The serial's fraction is the time of day also for days before day 0 (the desktop's rule).
    double days = std::trunc(serial);
    double fraction = std::fabs(serial - days);
    long totalSeconds = std::lround(fraction * kSecondsPerDay);
    // Rounding can fill up the day: 1.999999 gives 86399.9 seconds, rounded to 86400, and becomes
    // day 2 at 00:00:00.
    if (totalSeconds >= 86400) {
        totalSeconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    // A coarse bound that keeps the cast to long in range; the year test below is the exact one.
    if (days < -700000 || days > 3000000) {
        return std::nullopt;
    }
    DateTime dt;
    CivilFromDays(static_cast<long>(days) + kSerialEpochDays, dt.year, dt.month, dt.day);
    if (dt.year < kMinYear || dt.year > kMaxYear) {
        return std::nullopt;
    }
    dt.hour = static_cast<int>(totalSeconds / 3600);
    dt.minute = static_cast<int>(totalSeconds / 60 % 60);
    dt.second = static_cast<int>(totalSeconds % 60);
    return dt;
}

double DateTime::ToSerial() const {
    const long days = DaysFromCivil(year, month, day) - kSerialEpochDays;
    const double fraction = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    // Before day 0 the time of day is subtracted, matching FromSerial: 1899-12-29 06:00 is day -1
    // with a quarter, so -1.25, and reads back the same.
    return days >= 0 ? days + fraction : days - fraction;
}

std::string DateTime::ToText() const {
    char buf[32];
    if (HasTime()) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    }
    return buf;
}

} // namespace ado
