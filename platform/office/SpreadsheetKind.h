#pragma once

#include <string>

// What kind of spreadsheet a file is, told by its first bytes (and a .csv by its name), so that a file the
// program cannot read is named for what it is instead of as a damaged workbook.
namespace office {

enum class SpreadsheetKind {
    Workbook,     // a zip package, or anything not told apart below: read as .xlsx
    Csv,          // a file named .csv: comma-separated text
    OldWorkbook,  // a compound document: the workbooks of the 97-2003 programs (.xls, .et)
    OpenDocument, // an OpenDocument spreadsheet (.ods)
    WebPage,      // an HTML or XML table that exports name .xls
};

SpreadsheetKind KindOfSpreadsheet(const std::string& path);

// For the kinds the program does not read: what the file is and what to do, for the clerk; empty for the
// others.
std::string UnreadableKindCause(SpreadsheetKind kind, const std::string& path);

} // namespace office
