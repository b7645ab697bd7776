/*
 * Turns a layer's row and column counts and percent lists into pixel lines and cell rectangles,
 * and tracks which grid positions are covered. Build comes first, since the other methods work
 * from its counts and lists; ComputeLines then places the lines inside a rectangle and CellRect
 * reads them. Build drops earlier lines, so CellRect returns empty rectangles until ComputeLines
 * runs again. Occupy and IsTaken share the occupancy bytes, which do not depend on the lines.
 */
#include "forms/model/CLayerGrid.h"

#include "forms/util/MessageTitle.h"
#include "forms/util/Numbers.h"
#include "platform/ui/core/MessageBox.h"

#include <numeric>

namespace forms {

namespace {

// Adds in 64 bits, so large percents cannot wrap round to a sum that looks like 100. The count
// must not exceed the size of the list.
std::uint64_t Sum(const std::vector<std::uint32_t>& values, std::size_t count) {
    return std::accumulate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), std::uint64_t{0});
}

// Lines of one axis. A percent list shorter than the grid cannot place every line, so such a grid falls
// back to equal shares, as a grid without a list does.
std::vector<double> Lines(std::int32_t count, const std::vector<std::uint32_t>& percents, double start, double end) {
    // Gives count + 1 lines: from 0 to 200 with percents 30 and 70 they are 0, 60 and 200. The
    // closing line is end itself, so neither rounding nor a sum other than 100 moves the outer
    // edge.
    std::vector<double> lines;
    if (count <= 0) {
        lines.push_back(end);
        return lines;
    }
    lines.reserve(static_cast<std::size_t>(count) + 1);
    bool usePercents = !percents.empty() && percents.size() >= static_cast<std::size_t>(count);
    double onePercent = (end - start) * 0.01;
    double share = (end - start) / count;
    std::uint64_t before = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        lines.push_back(usePercents ? start + static_cast<double>(before) * onePercent : start + i * share);
        if (usePercents) {
            before += percents[static_cast<std::size_t>(i)];
        }
    }
    lines.push_back(end);
    return lines;
}

} // namespace

std::string CLayerGrid::Build(std::int32_t rows, std::int32_t columns, const std::vector<std::uint32_t>& widths,
                              const std::vector<std::uint32_t>& heights) {
    std::string message;
    // Read before m_heights is replaced below: the sum of the heights is checked only when the
    // grid already held a height list. The checks do not stop at the first failure, so the last
    // one that fails decides the message.
    bool rebuild = !m_heights.empty();
    if (rows == 0) {
        message = "行数不能为0";
    }
    if (!heights.empty() && heights.size() != static_cast<std::size_t>(rows)) {
        message = "iRowCount和arHeight数量不一致";
    }
    if (rebuild && (heights.empty() || Sum(heights, heights.size()) != 100)) {
        message = "arHeight元素之和不为100";
    }
    if (columns == 0) {
        message = "列数不能为0";
    }
    if (!widths.empty() && widths.size() != static_cast<std::size_t>(columns)) {
        message = "iColCount和arWidth数量不一致";
    }
    if (!widths.empty() && Sum(widths, widths.size()) != 100) {
        message = "arWidth元素之和不为100";
    }
    m_rows = rows;
    m_columns = columns;
    m_widths = widths;
    m_heights = heights;
    // The positions are marked only as cells are added (Occupy): a grid read with its cells needs none.
    FreeOccupancy();
    m_columnLines.clear();
    m_rowLines.clear();
    if (!message.empty()) {
        ui::MessageBox(message, kMessageTitle, ui::MB_OK);
    }
    return {};
}

bool CLayerGrid::IsTaken(std::int32_t rowIndex, std::int32_t columnIndex) const {
    if (rowIndex < 0 || columnIndex < 0 || rowIndex >= m_rows || columnIndex >= m_columns) {
        return true;
    }
    // No bytes are held until the first Occupy, so every position inside the grid counts as free.
    if (m_occupancy.empty()) {
        return false;
    }
    // Positions are stored row by row: with 4 columns, row index 2 and column index 1 give byte 9.
    return m_occupancy[static_cast<std::size_t>(rowIndex) * static_cast<std::size_t>(m_columns) +
                       static_cast<std::size_t>(columnIndex)] != 0;
}

bool CLayerGrid::Occupy(std::int32_t row, std::int32_t column, std::int32_t rowSpan, std::int32_t columnSpan) {
    if (row < 1 || column < 1 || rowSpan < 1 || columnSpan < 1) {
        return false;
    }
    // The sum is made in 64 bits because a large row plus a large span would overflow 32.
    std::int64_t lastRow = std::int64_t{row} + rowSpan - 1;
    std::int64_t lastColumn = std::int64_t{column} + columnSpan - 1;
    if (lastRow > m_rows || lastColumn > m_columns) {
        return false;
    }
    // All covered positions are tested before one is marked, so a refused cell leaves the grid as
    // it was.
    for (std::int32_t r = row - 1; r < lastRow; ++r) {
        for (std::int32_t c = column - 1; c < lastColumn; ++c) {
            if (IsTaken(r, c)) {
                return false;
            }
        }
    }
    if (m_occupancy.empty()) {
        m_occupancy.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), 0);
    }
    for (std::int32_t r = row - 1; r < lastRow; ++r) {
        for (std::int32_t c = column - 1; c < lastColumn; ++c) {
            m_occupancy[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) +
                        static_cast<std::size_t>(c)] = 1;
        }
    }
    return true;
}

Rect CLayerGrid::CellRect(std::int32_t row, std::int32_t column, std::int32_t rowSpan, std::int32_t columnSpan) const {
    if (row < 1 || column < 1 || rowSpan < 1 || columnSpan < 1) {
        return {};
    }
    std::int64_t endRow = std::int64_t{row} + rowSpan - 1;
    std::int64_t endColumn = std::int64_t{column} + columnSpan - 1;
    // Line lists may still be empty after Build, so their sizes are checked as well as the grid's
    // own counts.
    if (endRow > m_rows || endColumn > m_columns || m_rowLines.size() <= static_cast<std::size_t>(endRow) ||
        m_columnLines.size() <= static_cast<std::size_t>(endColumn)) {
        return {};
    }
    return {TruncToInt(m_columnLines[static_cast<std::size_t>(column - 1)]),
            TruncToInt(m_rowLines[static_cast<std::size_t>(row - 1)]),
            TruncToInt(m_columnLines[static_cast<std::size_t>(endColumn)]),
            TruncToInt(m_rowLines[static_cast<std::size_t>(endRow)])};
}

void CLayerGrid::ComputeLines(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    m_rowLines = Lines(m_rows, m_heights, top, bottom);
    m_columnLines = Lines(m_columns, m_widths, left, right);
}

void CLayerGrid::FreeOccupancy() {
    // Clearing alone would keep the capacity; the second call asks for the memory back.
    m_occupancy.clear();
    m_occupancy.shrink_to_fit();
}

} // namespace forms
