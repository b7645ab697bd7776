/*
 * Works out the 1-based place a pressed ordering button moves an item to, and how many place
 * buttons are enabled, without touching the siblings themselves.
 */
#include "org/persons/SortPlacement.h"

#include <algorithm>

namespace persons {

std::optional<int> SortTargetPlace(int button, int p, int n) {
    if (p < 1 || p > n) {
        return std::nullopt;
    }
    int target = 0;
    if (button == kMoveUp) {
        target = p - 1;
    } else if (button == kMoveDown) {
        target = p + 1;
    } else if (button >= 1 && button <= kMaxPlaceButton) {
        target = button;
    } else {
        return std::nullopt;
    }
    // Item 1 of 3 moved up gives target 0, refused here.
    if (target == p || target < 1 || target > n) {
        return std::nullopt;
    }
    return target;
}

int EnabledPlaceButtons(int n) {
    return std::clamp(n, 0, kMaxPlaceButton);
}

} // namespace persons
