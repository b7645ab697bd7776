#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number helpers of the drawn items. StringToInt and StringToDouble are local stand-ins for the shared
// utility library's conversions until those land in common/; they read like the C library's integer and
// floating conversions, independent of the process locale.
namespace forms {

// Leading blanks, an optional sign and decimal digits; 0 when there are none. Saturates at the int32 range.
std::int32_t StringToInt(std::string_view text);
// The text's leading number as the C library's floating conversion reads it; 0 when there is none.
double StringToDouble(std::string_view text);
// "%.<decimals>f" with a "." whatever the locale.
std::string DoubleToString(double value, int decimals);

// Truncation toward zero into the int32 range (NaN gives 0): geometry computed in floating point from
// stored percentages must never overflow.
std::int32_t TruncToInt(double value);
// Rounds halves up (floor(x + 0.5)) into the int32 range.
std::int32_t RoundHalfUp(double value);

} // namespace forms
