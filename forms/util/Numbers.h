#pragma once

#include <cstdint>

// Geometry computed in floating point from stored percentages and zoom factors: truncation and rounding
// into the int32 range (NaN gives 0), so that a damaged document can never overflow a coordinate.
namespace forms {

std::int32_t TruncToInt(double value);
// Rounds halves up (floor(x + 0.5)).
std::int32_t RoundHalfUp(double value);

} // namespace forms
