/*
 * Converts doubles to int32 by testing for NaN and both range ends first, since casting a value
 * outside the range is undefined.
 */
#include "forms/util/Numbers.h"

#include <cmath>
#include <limits>

namespace forms {

std::int32_t TruncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The clamp runs last: 2.5 gives 3, -2.5 gives -2.
std::int32_t RoundHalfUp(double value) {
    return TruncToInt(std::floor(value + 0.5));
}

} // namespace forms
