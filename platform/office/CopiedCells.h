#pragma once

#include "platform/office/Workbook.h"

#include <string>

// Cells as the spreadsheet programs put them on the clipboard as text: rows that end in CR LF (or LF),
// cells separated by tabs, and a cell that holds a tab, a line break or a quote wrapped in double quotes
// with its own quotes doubled.
namespace office {

// The rows of the copied text; the line break after the last row ends that row and makes none. A quote
// that opens no properly closed cell is the cell's own character.
Rows ParseCopiedCells(const std::string& text);

} // namespace office
