#pragma once

#include "forms/draw/ItemRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace forms {

// The grid of a leaf layer: which grid positions are taken by cells, and the pixel lines of its rows and
// columns computed from the percent heights and widths. Not stored; rebuilt from the layer's fields.
class CLayerGrid {
public:
    // Takes rows, columns and the percent lists and frees every position (the positions are held only
    // once a cell is added); shows what the checks found in one message box and builds the grid anyway.
    // Returns an empty text.
    std::string Build(std::int32_t rows, std::int32_t columns, const std::vector<std::uint32_t>& widths,
                      const std::vector<std::uint32_t>& heights);
    // 0-based indexes; any index outside the grid counts as taken.
    bool IsTaken(std::int32_t rowIndex, std::int32_t columnIndex) const;
    // 1-based row and column; false (nothing marked) when any covered position is taken or outside.
    bool Occupy(std::int32_t row, std::int32_t column, std::int32_t rowSpan, std::int32_t columnSpan);
    // The rectangle of the grid area, empty when it does not lie inside the grid.
    Rect CellRect(std::int32_t row, std::int32_t column, std::int32_t rowSpan, std::int32_t columnSpan) const;
    void ComputeLines(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void FreeOccupancy();

    std::int32_t m_rows = 0;
    std::int32_t m_columns = 0;
    std::vector<std::uint8_t> m_occupancy;
    std::vector<std::uint32_t> m_widths;
    std::vector<std::uint32_t> m_heights;
    std::vector<double> m_columnLines;
    std::vector<double> m_rowLines;
};

} // namespace forms
