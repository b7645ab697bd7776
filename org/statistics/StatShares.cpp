/*
 * Turns counts into whole percentages. RoundedShare treats one value alone, so a column of its
 * results may miss 100; LargestRemainderShares looks at the whole column, truncating first and
 * then handing out the missing points.
 */
#include "org/statistics/StatShares.h"

#include <algorithm>
#include <numeric>

namespace stats {

int RoundedShare(int count, int total) {
    if (total <= 0) {
        return 0;
    }
    // The cast truncates, so adding 0.5 rounds a half up: 1 of 8 is 12.5 + 0.5, which gives 13.
    return static_cast<int>(static_cast<double>(count) * 100.0 / total + 0.5);
}

std::vector<int> LargestRemainderShares(const std::vector<int>& counts) {
    std::vector<int> shares(counts.size(), 0);
    long long total = 0;
    for (int c : counts) {
        total += std::max(c, 0);
    }
    if (total <= 0) {
        return shares;
    }
    std::vector<long long> remainders(counts.size());
    long long given = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const long long scaled = static_cast<long long>(std::max(counts[i], 0)) * 100;
        shares[i] = static_cast<int>(scaled / total);
        remainders[i] = scaled % total;
        given += shares[i];
    }
    std::vector<std::size_t> order(counts.size());
    std::iota(order.begin(), order.end(), 0);
    // Largest remainder first; among equal remainders the later row first.
    std::stable_sort(order.begin(), order.end(), [&remainders](std::size_t a, std::size_t b) {
        return remainders[a] != remainders[b] ? remainders[a] > remainders[b] : a > b;
    });
    // Truncation loses fewer points than there are rows with a remainder, or none, so one pass is
    // enough and a count of 0 stays at 0.
    for (std::size_t k = 0; given < 100 && k < order.size(); ++k, ++given) {
        ++shares[order[k]];
    }
    return shares;
}

std::string ShareText(int percent) {
    return std::to_string(percent) + "%";
}

} // namespace stats
