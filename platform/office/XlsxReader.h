#pragma once

#include "platform/office/Workbook.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the worksheets of an .xlsx workbook (Office Open XML) into a workbook of texts: shared and
// inline strings with their "_xHHHH_" escapes decoded, numbers as the spreadsheet programs show them
// (see NumberText), cells formatted as dates as "yyyy-MM-dd", booleans as "TRUE"/"FALSE", errors as their
// text. Formulas give their stored result. Reading refuses rather than guesses: a damaged package, a sheet
// of more rows than the limit, a sheet whose cells span a larger block than kMaxBlockCells, a part larger
// than the limit, more sheets than kMaxReadSheets, sheet parts (each listing counted) over
// kMaxSheetPartBytes or cell texts over kMaxWorkbookText leaves the caller's workbook untouched.
namespace office {

inline constexpr int kMaxReadRows = 65536;
inline constexpr int kMaxReadColumns = 16384;
// Cells held up to each row's last cell, summed over the rows of a sheet.
inline constexpr std::size_t kMaxReadCellSlots = 4u * 1024u * 1024u;
inline constexpr std::uint64_t kMaxPartBytes = 64ull * 1024ull * 1024ull;
// A small file can list one large sheet part as many sheets, and name one long shared string from every
// cell: what a workbook expands to is bounded, not only what it holds.
inline constexpr std::size_t kMaxReadSheets = 256;
inline constexpr std::uint64_t kMaxSheetPartBytes = 128ull * 1024ull * 1024ull;
inline constexpr std::uint64_t kMaxWorkbookText = 64ull * 1024ull * 1024ull;

struct XlsxReadResult {
    bool ok = false;
    std::string error; // why it failed, in English, for the log of a test
    std::string cause; // the same for the user, in Chinese
};

XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook);
XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook);

// The text of a number as the spreadsheet programs show it in a General cell: rounded to 15 significant
// digits, the shortest decimal of that, without exponent below 1E+15; from there on, where the digits
// after the fifteenth are lost, with one ("1.10101199001011E+17"), so that an identity-card number stored
// as a number does not come back as a plausible wrong one.
std::string NumberText(double value);
// True for a text NumberText gives with an exponent: a number of more than 15 digits.
bool IsLostDigitsNumber(const std::string& text);
// A string item's text with its escapes decoded: "_xHHHH_" is the character U+HHHH ("_x000D_" a
// carriage return, "_x005F_" the underscore that keeps a typed "_x0041_" literal).
std::string DecodeEscapes(const std::string& text);
// The date of a serial day number of the 1900 date system (1904 with the flag) as "yyyy-MM-dd"; "" when
// out of the years 1900 to 9999.
std::string SerialDateText(double serial, bool date1904);
// True for a number format that shows a date: the built-in date formats and format codes holding a
// day, month or year outside quotes and brackets.
bool IsDateFormat(int numFmtId, const std::string& formatCode);

} // namespace office
