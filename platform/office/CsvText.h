#pragma once

#include "platform/office/XlsxReader.h"

#include <cstdint>
#include <string>
#include <string_view>

// Comma-separated text as the spreadsheet programs and the exports of other systems write it: cells separated
// by commas (by tabs where the first line holds tabs and no comma), rows ended by CR LF, LF or CR, a cell in
// double quotes holding commas, line breaks and doubled quotes. A quote inside a cell that does not begin
// with one is the cell's own character, and so is what follows a closing quote before the cell ends.
namespace office {

// The largest .csv file read: a roster of the most rows the import takes is far smaller.
inline constexpr std::uint64_t kMaxCsvBytes = 64ull * 1024ull * 1024ull;

// The rows of UTF-8 text; the line break after the last row ends that row and makes none.
Rows ParseCsv(std::string_view text);

// The text of a .csv file's bytes as UTF-8: UTF-8 with or without its byte-order mark, else GBK. False with
// the cause for the clerk when it is neither (or UTF-16, which is told as such).
[[nodiscard]] XlsxReadResult CsvBytesAsText(std::string_view bytes, std::string& text);

// The rows of a .csv file into the sheet (replaced only when everything was read), down to row maxRows: the
// first row below that holds a cell is told in leftOut. Cells and sizes are bounded as a workbook's sheet is.
[[nodiscard]] XlsxReadResult ReadCsvFile(const std::string& path, Sheet& sheet, int maxRows, RowsLeftOut& leftOut);
[[nodiscard]] XlsxReadResult ReadCsvBytes(std::string_view bytes, Sheet& sheet, int maxRows, RowsLeftOut& leftOut);

} // namespace office
