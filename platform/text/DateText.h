#pragma once

#include <optional>
#include <string_view>

// The one reader of dates in texts, for what users write and for what databases and files store.
namespace text {

// A calendar date and time of day read from a text.
struct DateTimeParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum class DateTextForm {
    // What users write: "yyyy-M-d", "yyyy/M/d", "yyyy.M.d" or "yyyy年M月d日", optionally followed by blanks
    // and "H:m" or "H:m:s".
    Written,
    // What databases and files store: "yyyy-M-d", "yyyy/M/d" or "yyyy.M.d" with a four-digit year, optionally
    // followed by a blank or "T" and "H:m" or "H:m:s", a fraction of a second allowed and dropped.
    Stored,
};

// The date and time of the text in the form; surrounding blanks are allowed. Nullopt for anything else and
// for dates or times that do not exist or lie outside the years 100 to 9999.
std::optional<DateTimeParts> ParseDateTimeText(std::string_view text, DateTextForm form = DateTextForm::Written);

// 28 to 31 by the Gregorian rules.
int DaysInMonth(int year, int month);

} // namespace text
