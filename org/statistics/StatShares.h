#pragma once

#include <string>
#include <vector>

// Shares of a total in whole percent.
namespace stats {

// Integer part of count x 100 / total + 0.5; 0 for a total of 0.
int RoundedShare(int count, int total);

// Shares that are never negative and add up to 100 (for a total above 0): each row gets the integer
// part of its share, and the points left over go one by one to the rows with the largest remainders,
// a tie to the later row. 1, 1, 1 reads 33, 33, 34. A total of 0 gives 0 everywhere.
std::vector<int> LargestRemainderShares(const std::vector<int>& counts);

// "34%".
std::string ShareText(int percent);

} // namespace stats
