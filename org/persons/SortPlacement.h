#pragma once

#include <optional>

// Where the ordering dialog's buttons move the item at place p (1-based) among n siblings: up one, down
// one, or to one of the places 1 to 10. nullopt when the button does nothing there (already at that place,
// or the place lies beyond the siblings).
namespace persons {

inline constexpr int kMoveUp = -1;
inline constexpr int kMoveDown = -2;
inline constexpr int kMaxPlaceButton = 10;

std::optional<int> SortTargetPlace(int button, int p, int n);
// How many place buttons are enabled for n siblings.
int EnabledPlaceButtons(int n);

} // namespace persons
