#pragma once

#include <array>
#include <cstddef>

// The column boundaries of the archive page's three tables, in page x coordinates, and its scroll
// height, from the client width.
namespace archive {

// Widths of the archive list's columns: type, name (what is left), remark, creator (no room), created,
// last modified, submitted, and the links view, edit, delete, submit.
inline constexpr std::array<int, 11> kArchiveColumnWidths{55, 0, 120, 0, 85, 95, 85, 50, 50, 50, 50};
inline constexpr int kPageRowHeight = 24;
inline constexpr int kPageFixedHeight = 239;

struct PageColumns {
    std::array<int, 9> basic{};
    std::array<int, 12> archive{};
    std::array<int, 8> penalty{};
    int scrollWidth = 10;
    int scrollHeight = 0;
};

// canEdit: the user holds the right to edit archives (the edit, delete and penalty link columns);
// networkMode: the submit column exists.
PageColumns CalcPageColumns(int width, int left, bool canEdit, bool networkMode, std::size_t archiveRows,
                            std::size_t penaltyRows);

} // namespace archive
