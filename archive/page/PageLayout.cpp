/*
 * Splits the client width into the column edges of the page's three tables. Each table is an array
 * of running x positions: column i lies between entry i and entry i + 1, and equal neighbours mean
 * a hidden column. The rights and mode flags decide which columns keep a width.
 */
#include "archive/page/PageLayout.h"

#include <algorithm>
#include <numeric>

namespace archive {

namespace {

constexpr int kMargin = 10;
constexpr std::array<int, 8> kBasicPercent{7, 10, 10, 11, 10, 11, 19, 22};

} // namespace

PageColumns CalcPageColumns(int width, int left, bool canEdit, bool networkMode, std::size_t archiveRows,
                            std::size_t penaltyRows) {
    PageColumns c;
    c.scrollHeight = static_cast<int>(archiveRows + penaltyRows) * kPageRowHeight + kPageFixedHeight;
    const int inner = width - left - 21;

    const double unit = inner / 100.0;
    int percent = 0;
    c.basic[0] = kMargin;
    for (std::size_t i = 0; i < kBasicPercent.size(); ++i) {
        percent += kBasicPercent[i];
        // The running percentage is scaled, not each share, so truncation never adds up: for an
        // inner width of 1000 the edges are 10, 80, 180 up to 1010.
        c.basic[i + 1] = static_cast<int>(percent * unit) + kMargin;
    }

    std::array<int, 11> widths = kArchiveColumnWidths;
    if (!canEdit) {
        widths[8] = widths[9] = widths[10] = 0;
    }
    if (!networkMode) {
        widths[10] = 0;
    }
    const int others = std::accumulate(widths.begin(), widths.end(), 0);
    // A narrow window leaves the name no room rather than a negative width.
    widths[1] = std::max(0, inner - others);
    c.archive[0] = kMargin;
    int x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        x += widths[i];
        c.archive[i + 1] = x + kMargin;
    }

    // With edit rights 100 pixels are held back for two link columns of 50; without them the last
    // three edges coincide.
    const double d = (canEdit ? width - left - 121 : inner) / 100.0;
    const std::array<double, 6> stops{0, 12 * d, 40 * d, 61 * d, 80 * d, 100 * d};
    for (std::size_t i = 0; i < stops.size(); ++i) {
        c.penalty[i] = static_cast<int>(stops[i]) + kMargin;
    }
    const int end = static_cast<int>(100 * d);
    c.penalty[6] = (canEdit ? end + 50 : end) + kMargin;
    c.penalty[7] = (canEdit ? end + 100 : end) + kMargin;
    return c;
}

} // namespace archive
