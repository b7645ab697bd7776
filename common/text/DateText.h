#pragma once

#include <optional>
#include <string_view>

// A calendar date and time of day read from a text.
struct DateTimeParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Reads the date texts that users and the database write: "yyyy-M-d", "yyyy/M/d", "yyyy.M.d" or
// "yyyy年M月d日", optionally followed by a blank and "H:m" or "H:m:s". Surrounding blanks are allowed.
// Nullopt for anything else and for dates or times that do not exist.
std::optional<DateTimeParts> ParseDateTimeText(std::string_view text);

// 28 to 31 by the Gregorian rules.
int DaysInMonth(int year, int month);
