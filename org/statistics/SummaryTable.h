#pragma once

#include <string>
#include <vector>

// The cells of a statistics page's summary list: its rows, the total, and whether a "合计" row follows.
namespace stats {

inline constexpr const char* kTotalCaption = "合计";

struct SummaryRow {
    std::string label;
    int count = 0;
    std::string share; // "33%", or empty where the page shows no share
};

struct Summary {
    std::vector<SummaryRow> rows;
    int total = 0;
    bool totalRow = false; // a "合计" row with the total follows the rows
};

} // namespace stats
