#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A workbook of named worksheets whose cells hold texts, as the program's own sheets need it: the grid
// of the batch import shows one, the .xlsx reader fills one, the writer stores rows of one. Rows and
// columns count from 1, as the spreadsheet programs number them.
namespace office {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The most cells a block of rows may span. Two cells far apart span a block of a billion cells while the
// sheet holds two, so what is built from a sheet is bounded by the block it spans, not by what it holds.
inline constexpr std::int64_t kMaxBlockCells = std::int64_t{4} * 1024 * 1024;

// A cell of a workbook file whose value is no text or number a field could take: the sheet shows its text
// ("TRUE", "#N/A", nothing for a formula never calculated), but that is not what was typed.
enum class CellFlaw : std::uint8_t {
    None,
    Error,    // an error value such as "#N/A" or "#DIV/0!"
    Boolean,  // TRUE or FALSE
    NoResult, // a formula whose result the file does not hold
};
// Flawed cells by row and column.
using CellFlaws = std::map<std::pair<int, int>, CellFlaw>;

// A block of cells: its first cell and its size.
struct CellRange {
    int firstRow = 1;
    int firstColumn = 1;
    int rowCount = 1;
    int columnCount = 1;

    int LastRow() const { return firstRow + rowCount - 1; }
    int LastColumn() const { return firstColumn + columnCount - 1; }
    std::int64_t CellCount() const { return std::int64_t{rowCount} * columnCount; }
    bool operator==(const CellRange&) const = default;
};

class Sheet {
public:
    explicit Sheet(std::string name = {});

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // "" for a cell never written or outside the sheet.
    const std::string& Cell(int row, int column) const;
    // Ignored for a row or column below 1. A cell written loses its flaw.
    void SetCell(int row, int column, std::string text);
    // The row's cells from column 1 on, in place of an empty or missing row; merged cell by cell into a
    // row that holds cells.
    void SetRow(int row, Row cells);
    // Inserts empty rows before the row; deletes rows from the row on (rows beyond the last do nothing).
    void InsertRows(int row, int count);
    void DeleteRows(int row, int count);
    void Clear();

    CellFlaw Flaw(int row, int column) const;
    void SetFlaw(int row, int column, CellFlaw flaw);
    const CellFlaws& Flaws() const { return m_flaws; }

    // The smallest block that holds every non-empty cell; A1 alone for an empty sheet.
    CellRange UsedRange() const;
    // The texts of the block, one row per sheet row, each with exactly the block's columns; none for a
    // block that does not fit (see BlockFits).
    Rows Block(const CellRange& range) const;
    // Whether rows of the block may be built: at most kMaxBlockCells cells.
    static bool BlockFits(const CellRange& range);
    // Cells the row holds up to its last written one (0 for a row never written).
    std::size_t RowWidth(int row) const;
    // The last row that holds a non-empty cell, 0 for none.
    int LastUsedRow() const;

    const std::string& NumberFormat() const { return m_numberFormat; }
    void SetNumberFormat(std::string format) { m_numberFormat = std::move(format); }
    double RowHeight() const { return m_rowHeight; }
    void SetRowHeight(double points) { m_rowHeight = points; }

private:
    std::string m_name;
    std::vector<Row> m_rows; // row r at m_rows[r - 1]; rows keep only up to their last written cell
    CellFlaws m_flaws;
    std::string m_numberFormat = "General";
    double m_rowHeight = 13.5;
};

// Whether two sheet names are the same name: equal without regard to the case of ASCII letters.
bool SameSheetName(const std::string& a, const std::string& b);

// The sheets in their order and which one is active. A new workbook holds one sheet "Sheet1".
class Workbook {
public:
    Workbook();
    // A workbook of these sheets, in this order, the first one active; one "Sheet1" for none.
    static Workbook FromSheets(std::vector<Sheet> sheets);

    std::size_t Count() const { return m_sheets.size(); }
    // Sheet at a position counted from 1; null outside.
    Sheet* At(std::size_t position);
    const Sheet* At(std::size_t position) const;
    // The first sheet whose name equals the name without regard to the case of ASCII letters; null when
    // none does or the name is empty.
    Sheet* Find(const std::string& name);
    const Sheet* Find(const std::string& name) const;
    // A new empty sheet before the active one, which it then becomes; named "SheetN" after the count.
    Sheet& Add();
    // Removes the sheet at the position; false outside or when it is the last sheet left.
    bool Delete(std::size_t position);
    std::size_t ActivePosition() const { return m_active; }
    Sheet* Active() { return At(m_active); }
    void ActivateFirst() { m_active = 1; }

    // Bumped by every change through the workbook calls, so a view can tell that it must redraw.
    unsigned Generation() const { return m_generation; }
    void Touch() { ++m_generation; }
    // Takes the other workbook's sheets; the generation moves on from this one's.
    void ReplaceWith(Workbook other);

private:
    std::vector<Sheet> m_sheets;
    std::size_t m_active = 1;
    unsigned m_generation = 0;
};

} // namespace office
