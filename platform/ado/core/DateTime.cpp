#include "platform/ado/core/DateTime.h"

#include <cmath>
#include <cstdio>

namespace ado {
namespace {

constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr long kSerialEpochDays = -25569; // 1899-12-30 counted from 1970-01-01
constexpr double kSecondsPerDay = 86400.0;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 (proleptic Gregorian), after H. Hinnant's civil-date algorithms.
long DaysFromCivil(int y, int m, int d) {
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

class Reader {
public:
    explicit Reader(std::string_view s) : m_s(s) {}
    bool AtEnd() const { return m_pos >= m_s.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_s[m_pos]; }
    void Skip() { ++m_pos; }
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) {
            ++m_pos;
        }
    }
    // Reads 1..maxDigits digits.
    bool Number(int maxDigits, int& out) {
        int n = 0;
        int value = 0;
        while (n < maxDigits && !AtEnd() && Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (Peek() - '0');
            ++m_pos;
            ++n;
        }
        out = value;
        return n > 0;
    }
    std::size_t Pos() const { return m_pos; }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    Reader r(text);
    DateTime dt;
    r.SkipBlanks();
    const std::size_t yearStart = r.Pos();
    if (!r.Number(4, dt.year) || r.Pos() - yearStart != 4) {
        return std::nullopt;
    }
    const char sep = r.Peek();
    if (sep != '-' && sep != '/' && sep != '.') {
        return std::nullopt;
    }
    r.Skip();
    if (!r.Number(2, dt.month) || r.Peek() != sep) {
        return std::nullopt;
    }
    r.Skip();
    if (!r.Number(2, dt.day)) {
        return std::nullopt;
    }
    if (r.Peek() == ' ' || r.Peek() == 'T') {
        r.Skip();
        r.SkipBlanks();
        if (!r.AtEnd()) {
            if (!r.Number(2, dt.hour) || r.Peek() != ':') {
                return std::nullopt;
            }
            r.Skip();
            if (!r.Number(2, dt.minute)) {
                return std::nullopt;
            }
            if (r.Peek() == ':') {
                r.Skip();
                if (!r.Number(2, dt.second)) {
                    return std::nullopt;
                }
                if (r.Peek() == '.') {
                    r.Skip();
                    int fraction = 0;
                    if (!r.Number(9, fraction)) {
                        return std::nullopt;
                    }
                }
            }
        }
    }
    r.SkipBlanks();
    if (!r.AtEnd()) {
        return std::nullopt;
    }
    if (dt.year < kMinYear || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month) ||
        dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
        return std::nullopt;
    }
    return dt;
}

std::optional<DateTime> DateTime::FromSerial(double serial) {
    if (!std::isfinite(serial)) {
        return std::nullopt;
    }
    // The serial's fraction is the time of day also for days before day 0 (the desktop's rule).
    double days = std::trunc(serial);
    double fraction = std::fabs(serial - days);
    long totalSeconds = std::lround(fraction * kSecondsPerDay);
    if (totalSeconds >= 86400) {
        totalSeconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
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
