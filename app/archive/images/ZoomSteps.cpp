/*
 * Maps zoom list entries to factors and picks the next entry; entry 0 is best fit, so percentages
 * sit one index lower in their table.
 */
#include "app/archive/images/ZoomSteps.h"

namespace imageview {

double EntryFactor(int entry, double fitFactor) {
    if (entry <= kBestFitEntry || entry > kLastEntry) {
        return fitFactor;
    }
    return kZoomPercents[static_cast<std::size_t>(entry - 1)] * 0.01;
}

// From best fit it takes the first percentage above the fit factor; entry 3 goes to 4.
int ZoomInEntry(int entry, double fitFactor) {
    if (entry > kBestFitEntry) {
        return entry < kLastEntry ? entry + 1 : entry;
    }
    for (int k = 1; k <= kLastEntry; ++k) {
        if (EntryFactor(k, fitFactor) > fitFactor) {
            return k;
        }
    }
    return kBestFitEntry;
}

int ZoomOutEntry(int entry, double fitFactor) {
    if (entry >= 2) {
        return entry - 1;
    }
    if (entry == 1) {
        return entry;
    }
    // Searching downwards finds the nearest smaller step if percentages ascend.
    for (int k = kLastEntry; k >= 1; --k) {
        if (EntryFactor(k, fitFactor) < fitFactor) {
            return k;
        }
    }
    return kBestFitEntry;
}

} // namespace imageview
