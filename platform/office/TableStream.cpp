/*
 * Turns the root element of a table part into the block of its totals rows. The first element
 * settles the outcome: a root of another name refuses the part, otherwise reading finishes there
 * and totals stays unset unless the count and both corners of the block parse.
 */
#include "platform/office/TableStream.h"

#include "platform/office/XlsxReader.h"

namespace office {
namespace {

// "B2" -> row 2, column 2; false for anything else.
bool ParseCell(std::string_view ref, long long& row, long long& column) {
    std::size_t i = 0;
    column = 0;
    // The column test ends the loop once the limit is passed, so a long run of letters cannot
    // overflow.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxSheetColumns) {
        // Letters count from A = 1: "AB" gives 1 * 26 + 2 = 28.
        column = column * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    return i > 0 && column <= kMaxSheetColumns && ParseInt(ref.substr(i), row) && row >= 1 && row <= kMaxSheetRows;
}

} // namespace

void TableStream::OnStart(std::string_view name, const XML_Char** attributes) {
    if (name != "table") {
        Refuse("no table", kDamaged);
        return;
    }
    Finish(); // the columns and styles below are not needed
    long long count = 0;
    const std::string_view counted = Attribute(attributes, "totalsRowCount");
    if (counted.empty() || !ParseInt(counted, count) || count < 1) {
        return;
    }
    const std::string_view ref = Attribute(attributes, "ref");
    const std::size_t colon = ref.find(':');
    long long firstRow = 0;
    long long firstColumn = 0;
    long long lastRow = 0;
    long long lastColumn = 0;
    if (colon == std::string_view::npos || !ParseCell(ref.substr(0, colon), firstRow, firstColumn) ||
        !ParseCell(ref.substr(colon + 1), lastRow, lastColumn) || lastRow < firstRow || lastColumn < firstColumn) {
        return;
    }
    // A count taller than the block is cut to it. "A1:C5" with a count of 2 gives first row 5 - 2
    // + 1 = 4, column 1, 2 rows and 3 columns.
    const long long rows = std::min(count, lastRow - firstRow + 1);
    totals = CellRange{static_cast<int>(lastRow - rows + 1), static_cast<int>(firstColumn), static_cast<int>(rows),
                       static_cast<int>(lastColumn - firstColumn + 1)};
}

} // namespace office
