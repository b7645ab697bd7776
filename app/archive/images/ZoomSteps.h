#pragma once

#include <array>

// The zoom list of the image preview: entry 0 is the best fit, entries 1 to 7 the fixed percentages.
namespace imageview {

inline constexpr std::array<int, 7> kZoomPercents = {10, 25, 50, 75, 100, 150, 200};
inline constexpr int kBestFitEntry = 0;
inline constexpr int kOneToOneEntry = 5;
inline constexpr int kLastEntry = 7;

// The factor of the entry; the best fit answers the fit factor given.
double EntryFactor(int entry, double fitFactor);
// The entry a zoom in or out leads to from the entry selected.
int ZoomInEntry(int entry, double fitFactor);
int ZoomOutEntry(int entry, double fitFactor);

} // namespace imageview
