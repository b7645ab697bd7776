#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A worksheet whose cells hold texts, as the program's own sheets need it: the grid of the batch import
// shows one, the .xlsx reader fills one, the writer stores rows of one. Rows and columns count from 1, as
// the spreadsheet programs number them.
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
// Whether the text is one of the error values a cell may hold ("#N/A", "#DIV/0!", "#VALUE!"...).
bool IsErrorValue(std::string_view text);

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

// The cells' texts lie one after the other in large blocks, each cell a slot of where its text lies and
// each row a run of slots, so that a sheet of a million cells is a few hundred allocations rather than a
// string and a vector for every row and cell. Texts written over and rows moved leave dead room, which
// the sheet gathers up once there is more of it than of what is alive.
class Sheet {
public:
    explicit Sheet(std::string name = {});

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // "" for a cell never written or outside the sheet. The text stays valid until the sheet changes.
    std::string_view Cell(int row, int column) const;
    // Ignored for a row or column below 1. A cell written loses its flaw.
    void SetCell(int row, int column, std::string_view text);
    // The row's cells from column 1 on, in place of an empty or missing row; merged cell by cell into a
    // row that holds cells.
    void SetRow(int row, const Row& cells);
    // Inserts empty rows before the row; deletes rows from the row on (rows beyond the last do nothing).
    void InsertRows(int row, int count);
    void DeleteRows(int row, int count);
    void Clear();

    CellFlaw Flaw(int row, int column) const;
    void SetFlaw(int row, int column, CellFlaw flaw);
    const CellFlaws& Flaws() const { return m_flaws; }

    // Blocks of cells the workbook merges into one: the text stands in the block's first cell, the others
    // are empty. Rows inserted or deleted move them; a block that loses a row or gains one inside is gone.
    const std::vector<CellRange>& Merges() const { return m_merges; }
    void AddMerge(const CellRange& range);
    // The totals rows of the workbook's tables ("表" objects that sum their columns in a row below their
    // records): rows that hold no record of the table. Moved as the merged blocks are.
    const std::vector<CellRange>& TableTotals() const { return m_tableTotals; }
    void AddTableTotals(const CellRange& range);
    // Whether a block of the list covers the row.
    static bool Covers(const std::vector<CellRange>& ranges, int row);

    // Columns and rows the workbook hides: their cells are there, the clerk does not see them.
    bool ColumnHidden(int column) const;
    void HideColumns(int first, int last);
    bool RowHidden(int row) const { return m_hiddenRows.count(row) > 0; }
    void HideRow(int row);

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

    // The bytes of memory the cells hold, and at most how many more writing a text of the length into the
    // cell makes them hold: what a reader of outside bytes takes from its budget before it writes.
    std::uint64_t HeldBytes() const;
    std::uint64_t GrowthToSet(int row, int column, std::size_t length) const;

    const std::string& NumberFormat() const { return m_numberFormat; }
    void SetNumberFormat(std::string format) { m_numberFormat = std::move(format); }
    double RowHeight() const { return m_rowHeight; }
    void SetRowHeight(double points) { m_rowHeight = points; }

private:
    // Where a cell's text lies: in which block, from where, how long. A text of kOwnBlock bytes or more has
    // a block of its own, as long as the text.
    struct CellSlot {
        std::uint64_t block : 24 = 0;
        std::uint64_t at : 20 = 0;
        std::uint64_t length : 20 = 0;
    };
    static constexpr std::size_t kOwnBlock = (std::size_t{1} << 20) - 1;
    // A row's slots: width in use from first on, and room for that many before another row's.
    struct RowSlot {
        std::size_t first = 0;
        std::uint32_t width = 0;
        std::uint32_t room = 0;
    };
    static constexpr std::size_t kChunkBits = 12;
    static constexpr std::size_t kChunkSlots = std::size_t{1} << kChunkBits;

    CellSlot& SlotAt(std::size_t index) { return m_chunks[index >> kChunkBits][index & (kChunkSlots - 1)]; }
    const CellSlot& SlotAt(std::size_t index) const { return m_chunks[index >> kChunkBits][index & (kChunkSlots - 1)]; }
    std::string_view TextOf(CellSlot slot) const;
    std::size_t StoredBytes(CellSlot slot) const;
    // The cell's slot, the row and its room grown to hold it.
    CellSlot& Slot(std::size_t row, std::size_t column);
    // How many slots the sheet must have for the row to reach the column, 0 when the row has room.
    std::size_t SlotsNeeded(std::size_t row, std::size_t column) const;
    // The bytes of the block a text of the length opens, 0 when the open block has room for it.
    std::size_t BlockToOpen(std::size_t length) const;
    void WriteText(CellSlot& slot, std::string_view text);
    void CompactWhenMostlyDead();

    std::string m_name;
    // The texts lie in blocks that never move, filled one after the other; the slots lie in chunks of
    // kChunkSlots, a row's side by side. Neither is ever copied to grow.
    std::vector<std::vector<char>> m_blocks;
    std::size_t m_open = 0;        // the block being filled, when there is one
    std::uint64_t m_textBytes = 0; // written into the blocks, dead texts included
    std::vector<std::vector<CellSlot>> m_chunks;
    std::size_t m_slots = 0;       // slots in use, the rows' room included
    std::vector<RowSlot> m_rows;   // row r at m_rows[r - 1]
    std::uint64_t m_deadBytes = 0; // of texts written over and slots left behind
    CellFlaws m_flaws;
    std::vector<CellRange> m_merges;
    std::vector<CellRange> m_tableTotals;
    std::vector<std::pair<int, int>> m_hiddenColumns; // first and last of each hidden run
    std::set<int> m_hiddenRows;
    std::string m_numberFormat = "General";
    double m_rowHeight = 13.5;
};

// Whether two sheet names are the same name: equal without regard to the case of ASCII letters.
bool SameSheetName(const std::string& a, const std::string& b);

} // namespace office
