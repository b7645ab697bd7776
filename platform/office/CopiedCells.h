#pragma once

#include "platform/office/Workbook.h"

#include <string>

// Cells as the spreadsheet programs put them on the clipboard as text: rows that end in CR LF (or LF),
// cells separated by tabs, and, by the programs that quote, a cell that holds a tab, a line break or a
// quote wrapped in double quotes with its own quotes doubled. Other programs quote nothing (a tab or a
// break in a cell becomes a space), so a quote there is the cell's own character.
namespace office {

// The rows of the copied text; the line break after the last row ends that row and makes none. A quote
// opens a quoted cell only where what it quotes holds a tab, a line break or a doubled quote and is
// closed at the end of a cell. When the quoted cells so read leave the rows unequal in width, or one of
// them holds a tab and the text has several rows, and reading every quote as a character makes the rows
// all as wide as the first, the quotes are characters: a block copied is a rectangle, and a cell holding a
// tab is rarer than two cells that begin and end with a quote.
Rows ParseCopiedCells(const std::string& text);

} // namespace office
