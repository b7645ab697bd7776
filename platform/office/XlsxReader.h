#pragma once

#include "platform/office/Workbook.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the worksheets of an .xlsx workbook (Office Open XML) into a workbook of texts: shared and
// inline strings as they stand, numbers without exponent, cells formatted as dates as "yyyy-MM-dd",
// booleans as "TRUE"/"FALSE", errors as their text. Formulas give their stored result. Reading refuses
// rather than guesses: a damaged package, a sheet of more rows than the limit, a sheet whose cells span a
// larger block than kMaxBlockCells or a part larger than the limit leaves the caller's workbook untouched.
namespace office {

inline constexpr int kMaxReadRows = 65536;
inline constexpr int kMaxReadColumns = 16384;
// Cells held up to each row's last cell, summed over the rows of a sheet.
inline constexpr std::size_t kMaxReadCellSlots = 4u * 1024u * 1024u;
inline constexpr std::uint64_t kMaxPartBytes = 64ull * 1024ull * 1024ull;

struct XlsxReadResult {
    bool ok = false;
    std::string error; // why it failed, in English, for the log of a test; users see their own message
};

XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook);
XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook);

// The text of a number as the reader gives it: an integer without a point, else the shortest decimal
// that reads back the same, never with an exponent.
std::string NumberText(double value);
// The date of a serial day number of the 1900 date system (1904 with the flag) as "yyyy-MM-dd"; "" when
// out of the years 1900 to 9999.
std::string SerialDateText(double serial, bool date1904);
// True for a number format that shows a date: the built-in date formats and format codes holding a
// day, month or year outside quotes and brackets.
bool IsDateFormat(int numFmtId, const std::string& formatCode);

} // namespace office
