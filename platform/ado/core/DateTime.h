#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ado {

// A date with time of day to the second, as the database holds it. Dates are always written as
// "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when the time of day is not midnight.
struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Reads "y-M-d", "y/M/d" or "y.M.d" (four-digit year), optionally followed by a blank or "T" and
    // "H:m" or "H:m:s" (a fraction of a second is dropped). Blanks around are allowed. Anything else,
    // and dates that do not exist, give nothing.
    static std::optional<DateTime> Parse(std::string_view text);
    // From the day count of the desktop's date serial (day 0 is 1899-12-30, the fraction the time of
    // day); nothing when out of the years 100 to 9999.
    static std::optional<DateTime> FromSerial(double serial);

    double ToSerial() const;
    std::string ToText() const;
    bool HasTime() const { return hour != 0 || minute != 0 || second != 0; }

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

} // namespace ado
