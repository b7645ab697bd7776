#pragma once

#include "platform/office/NumberFormat.h"
#include "platform/office/Workbook.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the worksheets of an .xlsx workbook (Office Open XML) into sheets of texts. The parts are read as
// a stream of elements, never as a whole tree, and only the sheets the caller asks for. Cells read as the
// sheet shows them: shared and inline strings with their "_xHHHH_" escapes decoded, numbers in their
// number format where it pads, groups or fixes decimals and otherwise as a General cell shows them (see
// NumberText), dates as "yyyy-MM-dd", times as "HH:mm" or "HH:mm:ss". A boolean, an error value and a
// formula without a stored result are marked as flawed cells (see CellFlaw), since the sheet holds no text
// for them that a person's field could take.
//
// Everything a workbook makes the reader hold (its list of sheets, its shared strings and the cells of the
// sheets read) comes out of one budget, so that a file of a few kilobytes that names one long string from
// every cell, or one large part from many sheets, is refused instead of growing without end. Refusals
// leave the caller's sheet or workbook untouched and give their reason.
namespace office {

// The format's own limits.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;
// What one workbook may make the reader hold at once, in bytes of memory.
inline constexpr std::uint64_t kWorkbookBudget = 256ull * 1024ull * 1024ull;
// The most text one string or cell may hold in the file (its "_xHHHH_" escapes included): well beyond the
// 32,767 characters a cell holds, far below what would strain the budget.
inline constexpr std::size_t kMaxTextBytes = 1024u * 1024u;

struct XlsxReadResult {
    bool ok = false;
    std::string error; // why it failed, in English, for the log of a test
    std::string cause; // the same for the user, in Chinese
};

// The first row that a read of fewer rows than the sheet holds left out (0 for none), and its first cells:
// each cell's reference ("C70000") and its text, cut short.
struct RowsLeftOut {
    int row = 0;
    std::vector<std::pair<std::string, std::string>> cells;

    // Keeps the cell when it is one of the first cells of the row left out.
    void Keep(int row, int column, std::string_view text);
};

// "C70000" for row 70000, column 3.
std::string CellReference(int row, int column);

// One sheet as the workbook lists it.
struct SheetEntry {
    std::string name;
    bool visible = true; // "hidden" and "veryHidden" sheets are not
    std::string part;    // the part of the package that holds its cells
};

class XlsxReader {
public:
    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // Opens the package and reads its list of sheets, its styles and its shared strings.
    [[nodiscard]] XlsxReadResult Open(const std::string& path);
    // The same from bytes in memory, which must outlive the reader.
    [[nodiscard]] XlsxReadResult OpenBytes(const std::vector<std::uint8_t>& bytes);

    const std::vector<SheetEntry>& Sheets() const;
    // The position (from 0) of the sheet the workbook opens on.
    std::size_t ActiveSheet() const;
    // The position (from 0) of the first sheet whose name equals the name without regard to the case of
    // ASCII letters.
    std::optional<std::size_t> FindSheet(const std::string& name) const;

    // Reads the cells of the sheet at the position into the sheet (its name set from the list), down to row
    // maxRows: the first row below it that holds a cell is told by LeftOut. The sheet is replaced only when
    // everything was read. Of a workbook that has every formula calculated again on load, no formula's
    // stored result is taken: the cell is marked as a formula without a result and holds the formula.
    [[nodiscard]] XlsxReadResult ReadSheet(std::size_t position, Sheet& sheet, int maxRows = kMaxSheetRows);
    // What the last ReadSheet left out below its rows.
    const RowsLeftOut& LeftOut() const;
    // Reads the rows of the sheet down to the row only, as a look at its top.
    [[nodiscard]] XlsxReadResult ReadTopRows(std::size_t position, Sheet& sheet, int lastRow);
    // The sheet read last stays held by the caller: the sheets read after it share what is left.
    void KeepLastRead();

    // Sets the budget below kWorkbookBudget (a test's small budget); before Open.
    void SetBudget(std::uint64_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Every sheet of the workbook, under the one budget, into the workbook (replaced only when everything was
// read).
[[nodiscard]] XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook);
[[nodiscard]] XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook);

// A string item's text with its escapes decoded: "_xHHHH_" is the character U+HHHH ("_x000D_" a
// carriage return, "_x005F_" the underscore that keeps a typed "_x0041_" literal).
std::string DecodeEscapes(const std::string& text);

} // namespace office
