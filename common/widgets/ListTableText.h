#pragma once

#include <string>
#include <vector>

// A report list as the text its right click puts on the clipboard: the headings of the columns wider
// than 0 separated by tabs, then for every row a carriage return and line feed and the row's cells of the
// same columns separated by tabs. Rows shorter than the headings give empty cells.
std::string BuildListTableText(const std::vector<std::string>& headings, const std::vector<int>& widths,
                               const std::vector<std::vector<std::string>>& rows);
