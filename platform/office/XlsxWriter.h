#pragma once

#include "platform/office/Workbook.h"

#include <cstddef>
#include <string>

// Writes rows of texts as one worksheet of a new .xlsx workbook; every cell is a text cell, but for the
// flawed cells given, which are written as what they were read: a boolean as a boolean, an error value as a
// formula of that value (what the programs show and the reader reads as the error again), and a formula
// without a result ("=…") as that formula, without a result (the workbook's formulas are calculated on load).
namespace office {

// The most characters a cell holds, counted as the spreadsheet programs count them (UTF-16 units).
inline constexpr std::size_t kMaxCellChars = 32767;
// Cuts the text to what a cell holds, at a character boundary; true when it was cut.
bool CutToCellLimit(std::string& text);

// False with the reason when the file cannot be written (the file is then not left half written). The
// flaws' places count from 1 over the rows, row 1 the first.
[[nodiscard]] bool WriteXlsx(const std::string& path, const std::string& sheetName, const Rows& rows,
                             std::string& error, const CellFlaws& flaws = {});

} // namespace office
