#pragma once

#include <optional>
#include <string>
#include <string_view>

// The year and month of birth that an identity-card number carries, written "yyyy.MM": an 18-character
// number (17 digits and a digit or X) holds them in its characters 7 to 12, a 15-digit number holds the
// year's last two digits and the month in its characters 7 to 10 (a year of the 1900s). Any other text,
// or a month outside 01 to 12, gives nothing.
std::optional<std::string> BirthDateFromIdCard(std::string_view idCard);
