/*
 * Picks the form of an identity-card number by its length, checks its characters, then cuts out
 * year and month; the day and the check character are not verified.
 */
#include "org/persons/IdCardBirthDate.h"

#include <algorithm>

namespace {

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> YearMonth(std::string_view year, std::string_view month) {
    // Needs two digits, which the callers have checked: "03" gives 0 * 10 + 3 = 3.
    const int m = (month[0] - '0') * 10 + (month[1] - '0');
    if (m < 1 || m > 12) {
        return std::nullopt;
    }
    return std::string(year) + "." + std::string(month);
}

} // namespace

std::optional<std::string> BirthDateFromIdCard(std::string_view idCard) {
    if (idCard.size() == 18) {
        const char last = idCard[17];
        if (!AllDigits(idCard.substr(0, 17)) || !((last >= '0' && last <= '9') || last == 'X' || last == 'x')) {
            return std::nullopt;
        }
        return YearMonth(idCard.substr(6, 4), idCard.substr(10, 2));
    }
    if (idCard.size() == 15 && AllDigits(idCard)) {
        // "8503" in characters 7 to 10 gives "1985.03".
        return YearMonth("19" + std::string(idCard.substr(6, 2)), idCard.substr(8, 2));
    }
    return std::nullopt;
}
