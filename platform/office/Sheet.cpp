/*
 * Keeps a grid of texts in a few large stores: a row names a run of slots, and a slot names bytes
 * in a text block. Writing goes through Slot, which finds or makes the slot, and then WriteText,
 * which places the bytes; Cell follows the same path to read. Room given up by longer texts, moved
 * rows and deleted rows is only counted until CompactWhenMostlyDead rewrites the live cells.
 * GrowthToSet foretells a write with the same helpers that the write uses, so a change to how
 * stores grow must reach both.
 */
#include "platform/office/Sheet.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace office {
namespace {

// Dead room is gathered up once there is more of it than this and more than of what is alive.
constexpr std::uint64_t kDeadRoomToGather = 1024 * 1024;

// Text blocks start small, so that a sheet of a few cells holds little, and double up to the largest.
constexpr std::size_t kFirstBlock = 4 * 1024;
// A slot keeps its offset in 20 bits, which reach just the 2^20 bytes of such a block. A larger
// block would need a wider field.
constexpr std::size_t kLargestBlock = 1024 * 1024;

// What a store's capacity grows to for the size: twice what it was, or the size when that is more.
std::size_t Grown(std::size_t capacity, std::size_t size) {
    // With a capacity of 4, size 3 leaves 4, size 5 gives 8 and size 20 gives 20.
    return size <= capacity ? capacity : std::max(size, 2 * capacity);
}

// Grows the store as Grown says, so that what the sheet may come to hold can be told before it does.
template <class Store>
void Reserve(Store& store, std::size_t size) {
    if (size > store.capacity()) {
        store.reserve(Grown(store.capacity(), size));
    }
}

// The flaws with the rows from the row on moved by the shift; those of rows moved before the row are gone.
CellFlaws ShiftedFlaws(const CellFlaws& flaws, int row, int shift) {
    CellFlaws moved;
    for (const auto& [cell, flaw] : flaws) {
        if (cell.first < row) {
            moved.emplace(cell, flaw);
        } else if (cell.first + shift >= row) {
            // Deleting rows 5 and 6 comes here as row 5 and shift -2: a flaw in row 6 would land
            // on 4, above the row, and is dropped, while one in row 7 lands on 5 and stays.
            moved.emplace(std::make_pair(cell.first + shift, cell.second), flaw);
        }
    }
    return moved;
}

// The hidden rows with the rows from the row on moved by the shift, as ShiftedFlaws moves the flaws.
std::set<int> ShiftedRows(const std::set<int>& rows, int row, int shift) {
    std::set<int> moved;
    for (const int r : rows) {
        if (r < row) {
            moved.insert(r);
        } else if (r + shift >= row) {
            moved.insert(r + shift);
        }
    }
    return moved;
}

// The blocks with the rows from the row on moved by the shift; a block that a deleted row or an inserted one
// falls inside of is gone.
std::vector<CellRange> ShiftedRanges(const std::vector<CellRange>& ranges, int row, int shift) {
    std::vector<CellRange> moved;
    // Deleting 2 rows from row 5 gives 5 + 2 - 1 = 6. Blocks of rows 3..5 and 6..9 then match no
    // branch below and drop out, while one of rows 7..8 becomes 5..6.
    const int lastGone = shift < 0 ? row - shift - 1 : row - 1; // rows deleted: row..lastGone
    for (CellRange range : ranges) {
        if (range.LastRow() < row) {
            moved.push_back(range);
        } else if (shift > 0 && range.firstRow >= row) {
            // A block that begins exactly at the row moves down whole, since the new rows come
            // before it and not inside it.
            range.firstRow += shift;
            moved.push_back(range);
        } else if (shift < 0 && range.firstRow > lastGone) {
            range.firstRow += shift;
            moved.push_back(range);
        }
    }
    return moved;
}

} // namespace

bool IsErrorValue(std::string_view text) {
    static constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!",       "#REF!",   "#NAME?",
                                                   "#NUM!",  "#N/A",    "#GETTING_DATA", "#SPILL!", "#CALC!"};
    // The whole text must match, case included, so "#n/a" is no error value here.
    return std::find(std::begin(kErrors), std::end(kErrors), text) != std::end(kErrors);
}

bool SameSheetName(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. Bytes outside A to Z must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

Sheet::Sheet(std::string name) : m_name(std::move(name)) {}

std::string_view Sheet::TextOf(CellSlot slot) const {
    // An unwritten slot names block 0 by default, and there may be no block yet, so the length is
    // tested before the block is touched.
    if (slot.length == 0) {
        return {};
    }
    const std::vector<char>& block = m_blocks[slot.block];
    // Here kOwnBlock is a mark and not a length: the real length is the block's size.
    if (slot.length == kOwnBlock) {
        return {block.data(), block.size()};
    }
    return {block.data() + slot.at, slot.length};
}

std::size_t Sheet::StoredBytes(CellSlot slot) const {
    return slot.length != kOwnBlock ? slot.length : m_blocks[slot.block].capacity();
}

std::string_view Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return {};
    }
    const RowSlot& r = m_rows[static_cast<std::size_t>(row - 1)];
    // Slots beyond the width may exist as room to grow, but they are not yet cells of the row.
    if (static_cast<std::size_t>(column) > r.width) {
        return {};
    }
    return TextOf(SlotAt(r.first + static_cast<std::size_t>(column - 1)));
}

// The result is a total for the whole sheet, not an increase. With 10 slots in use, a row at 6
// with room for 4 reaches column 6 with 6 + 6 = 12, while a row at 0 with room for 6 reaches
// column 7 with 10 + max(7, 12) = 22.
std::size_t Sheet::SlotsNeeded(std::size_t row, std::size_t column) const {
    const RowSlot r = row <= m_rows.size() ? m_rows[row - 1] : RowSlot{};
    if (column <= r.room) {
        return 0;
    }
    // The last row grows where it stands; another moves behind the last with room to grow again.
    if (r.first + r.room == m_slots) {
        return r.first + column;
    }
    return m_slots + std::max<std::size_t>(column, 2 * std::size_t{r.room});
}

// The reference stays good when more slots are added later: growing m_chunks moves the vectors
// that own the chunks, not the slots inside them. Compaction and Clear do end it.
Sheet::CellSlot& Sheet::Slot(std::size_t row, std::size_t column) {
    if (row > m_rows.size()) {
        Reserve(m_rows, row);
        m_rows.resize(row);
    }
    RowSlot& r = m_rows[row - 1];
    if (column > r.width) {
        if (const std::size_t needed = SlotsNeeded(row, column); needed > 0) {
            Reserve(m_chunks, (needed + kChunkSlots - 1) / kChunkSlots);
            while (m_chunks.size() * kChunkSlots < needed) {
                m_chunks.emplace_back(kChunkSlots);
            }
            // A row that is not last is copied to the end; only its slots move, the texts stay in
            // their blocks. A new row in a sheet with slots also passes here, with nothing to copy
            // and no room to count as dead.
            if (r.first + r.room != m_slots) {
                for (std::size_t i = 0; i < r.width; ++i) {
                    SlotAt(m_slots + i) = SlotAt(r.first + i);
                }
                m_deadBytes += r.room * sizeof(CellSlot);
                r.first = m_slots;
            }
            // Raised only now, because the test and the copy above need the old end.
            m_slots = needed;
            r.room = static_cast<std::uint32_t>(needed - r.first);
        }
        r.width = static_cast<std::uint32_t>(column);
    }
    return SlotAt(r.first + column - 1);
}

// With a block of 4096 bytes open and 4000 used, a text of 96 bytes gives 0 and one of 200 gives
// max(200, 8192) = 8192. The rest of the old block is then left unfilled.
std::size_t Sheet::BlockToOpen(std::size_t length) const {
    if (length >= kOwnBlock) {
        return length;
    }
    if (!m_blocks.empty() && m_open < m_blocks.size()) {
        const std::vector<char>& open = m_blocks[m_open];
        if (length <= open.capacity() - open.size()) {
            return 0;
        }
        return std::max(length, std::min(2 * open.capacity(), kLargestBlock));
    }
    return std::max(length, kFirstBlock);
}

// A text goes to one of three places: over the old one, into a block of its own, or to the end of
// the open block.
void Sheet::WriteText(CellSlot& slot, std::string_view text) {
    const std::size_t old = StoredBytes(slot);
    // A shorter text leaves the bytes behind it dead: 2 bytes written over 6 add 4. A block of its
    // own is not reused this way, since its size tells the text's length.
    if (text.size() <= old && slot.length != kOwnBlock) {
        // A text of this sheet's own may be written into its own place: the bytes move as memmove moves them.
        if (!text.empty()) {
            std::memmove(m_blocks[slot.block].data() + slot.at, text.data(), text.size());
        }
        slot.length = text.size();
        m_deadBytes += old - text.size();
        return;
    }
    m_deadBytes += old;
    if (const std::size_t bytes = BlockToOpen(text.size()); bytes > 0) {
        Reserve(m_blocks, m_blocks.size() + 1);
        std::vector<char>& block = m_blocks.emplace_back();
        block.reserve(bytes);
        // m_open is left as it was, so that shorter texts go on filling the shared block.
        if (text.size() >= kOwnBlock) {
            block.assign(text.begin(), text.end());
            m_textBytes += text.size();
            slot.block = m_blocks.size() - 1;
            slot.at = 0;
            slot.length = kOwnBlock;
            return;
        }
        m_open = m_blocks.size() - 1;
    }
    // BlockToOpen has made sure of the room, so the insert does not reallocate and views into this
    // block keep pointing at their text.
    std::vector<char>& open = m_blocks[m_open];
    slot.block = m_open;
    slot.at = open.size();
    slot.length = text.size();
    open.insert(open.end(), text.begin(), text.end());
    m_textBytes += text.size();
}

void Sheet::SetCell(int row, int column, std::string_view text) {
    if (row < 1 || column < 1) {
        return;
    }
    // Done before the early return below, so that writing "" to a cell without a slot still clears
    // its flaw.
    if (!m_flaws.empty()) {
        m_flaws.erase({row, column});
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    // Clearing a cell that has no slot makes none; otherwise an empty text far out would grow the
    // sheet up to it.
    if (text.empty() && (r > m_rows.size() || c > m_rows[r - 1].width)) {
        return;
    }
    // Blocks never move while a text is written, so a text of this sheet's own is written as it stands.
    WriteText(Slot(r, c), text);
    // Must follow the write: it replaces the blocks, and the text may lie in one of them. Views
    // handed out earlier by Cell may end here.
    CompactWhenMostlyDead();
}

void Sheet::SetRow(int row, const Row& cells) {
    if (row < 1) {
        return;
    }
    const auto r = static_cast<std::size_t>(row);
    if (r <= m_rows.size() && m_rows[r - 1].width > 0) {
        // Empty entries are skipped, so merging never clears a cell that the row already holds.
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!cells[c].empty()) {
                SetCell(row, static_cast<int>(c) + 1, cells[c]);
            }
        }
        return;
    }
    if (cells.empty()) {
        return;
    }
    // The full width is claimed in one step, which spares the row from being moved as it grows.
    // Empty cells at its end count in RowWidth too.
    Slot(r, cells.size());
    const std::size_t first = m_rows[r - 1].first;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].empty()) {
            WriteText(SlotAt(first + c), cells[c]);
        }
    }
}

CellFlaw Sheet::Flaw(int row, int column) const {
    const auto found = m_flaws.find({row, column});
    return found == m_flaws.end() ? CellFlaw::None : found->second;
}

void Sheet::SetFlaw(int row, int column, CellFlaw flaw) {
    if (row < 1 || column < 1) {
        return;
    }
    // None is kept as a missing entry, so Flaws lists flawed cells only.
    if (flaw == CellFlaw::None) {
        m_flaws.erase({row, column});
    } else {
        m_flaws[{row, column}] = flaw;
    }
}

bool Sheet::ColumnHidden(int column) const {
    return std::any_of(m_hiddenColumns.begin(), m_hiddenColumns.end(), [column](const std::pair<int, int>& run) {
        return column >= run.first && column <= run.second;
    });
}

void Sheet::HideColumns(int first, int last) {
    if (first >= 1 && last >= first) {
        m_hiddenColumns.emplace_back(first, last);
    }
}

void Sheet::HideRow(int row) {
    if (row >= 1) {
        m_hiddenRows.insert(row);
    }
}

// Only the row records shift; slots and texts stay where they are. The new rows own no slots until
// something is written to them.
void Sheet::InsertRows(int row, int count) {
    if (row < 1 || count < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return;
    }
    m_rows.insert(m_rows.begin() + (row - 1), static_cast<std::size_t>(count), RowSlot{});
    m_flaws = ShiftedFlaws(m_flaws, row, count);
    m_hiddenRows = ShiftedRows(m_hiddenRows, row, count);
    m_merges = ShiftedRanges(m_merges, row, count);
    m_tableTotals = ShiftedRanges(m_tableTotals, row, count);
}

void Sheet::DeleteRows(int row, int count) {
    if (row < 1 || count < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(row - 1);
    // The count is cut at the last stored row: 5 rows from row 8 of 10 give first 7 and last 10,
    // which removes rows 8 to 10.
    const std::size_t last = std::min(m_rows.size(), first + static_cast<std::size_t>(count));
    for (std::size_t r = first; r < last; ++r) {
        const RowSlot& gone = m_rows[r];
        // The row's whole room is given up, not just its width. This must be counted before the
        // erase, while the record still tells where the slots are.
        m_deadBytes += gone.room * sizeof(CellSlot);
        for (std::size_t c = 0; c < gone.width; ++c) {
            m_deadBytes += StoredBytes(SlotAt(gone.first + c));
        }
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                 m_rows.begin() + static_cast<std::ptrdiff_t>(last));
    m_flaws = ShiftedFlaws(m_flaws, row, -count);
    m_hiddenRows = ShiftedRows(m_hiddenRows, row, -count);
    m_merges = ShiftedRanges(m_merges, row, -count);
    m_tableTotals = ShiftedRanges(m_tableTotals, row, -count);
    CompactWhenMostlyDead();
}

void Sheet::Clear() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // that HeldBytes counts. The name, number format and row height are kept.
    std::vector<std::vector<char>>().swap(m_blocks);
    m_open = 0;
    m_textBytes = 0;
    std::vector<std::vector<CellSlot>>().swap(m_chunks);
    m_slots = 0;
    std::vector<RowSlot>().swap(m_rows);
    m_deadBytes = 0;
    m_flaws.clear();
    m_merges.clear();
    m_tableTotals.clear();
    m_hiddenColumns.clear();
    m_hiddenRows.clear();
}

void Sheet::AddMerge(const CellRange& range) {
    // Ranges without a positive start and size are dropped, so ShiftedRanges and Covers can rely
    // on a last row not above the first.
    if (range.firstRow >= 1 && range.firstColumn >= 1 && range.rowCount >= 1 && range.columnCount >= 1) {
        m_merges.push_back(range);
    }
}

void Sheet::AddTableTotals(const CellRange& range) {
    if (range.firstRow >= 1 && range.firstColumn >= 1 && range.rowCount >= 1 && range.columnCount >= 1) {
        m_tableTotals.push_back(range);
    }
}

// Only rows are compared; the columns of a block play no part.
bool Sheet::Covers(const std::vector<CellRange>& ranges, int row) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [row](const CellRange& r) { return row >= r.firstRow && row <= r.LastRow(); });
}

void Sheet::CompactWhenMostlyDead() {
    const std::uint64_t used = m_textBytes + m_slots * sizeof(CellSlot);
    // Both limits must be passed. m_textBytes still includes dead texts, so twice the dead
    // exceeding the used means more dead than alive: of 3 MiB used, 1.4 MiB dead is left alone and
    // 1.6 MiB is gathered.
    if (m_deadBytes <= kDeadRoomToGather || 2 * m_deadBytes <= used) {
        return;
    }
    // The live cells written afresh into a sheet of their own, whose stores then become this sheet's.
    Sheet packed;
    // All rows get their slots first and in order, so each is new at the end and receives exactly
    // its width, without spare room.
    packed.m_rows.reserve(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].width > 0) {
            packed.Slot(r + 1, m_rows[r].width); // the row's slots, as wide as it was
        }
    }
    // Empty rows at the end got no slot above; without this they would vanish and the row count
    // would shrink.
    packed.m_rows.resize(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const RowSlot& row = m_rows[r];
        for (std::size_t c = 0; c < row.width; ++c) {
            const CellSlot slot = SlotAt(row.first + c);
            if (slot.length != 0) {
                packed.WriteText(packed.SlotAt(packed.m_rows[r].first + c), TextOf(slot));
            }
        }
    }
    // Cells keep their row and column, so flaws, merges and hidden rows still fit and are not
    // touched.
    m_blocks = std::move(packed.m_blocks);
    m_open = packed.m_open;
    m_textBytes = packed.m_textBytes;
    m_chunks = std::move(packed.m_chunks);
    m_slots = packed.m_slots;
    m_rows = std::move(packed.m_rows);
    m_deadBytes = 0;
}

std::size_t Sheet::RowWidth(int row) const {
    return row >= 1 && static_cast<std::size_t>(row) <= m_rows.size() ? m_rows[static_cast<std::size_t>(row - 1)].width
                                                                      : 0;
}

// The number of stored rows is not enough, since cleared cells keep slots of length 0; the rows
// are searched from the bottom for a real text.
int Sheet::LastUsedRow() const {
    for (std::size_t r = m_rows.size(); r > 0; --r) {
        const RowSlot& row = m_rows[r - 1];
        for (std::size_t c = 0; c < row.width; ++c) {
            if (SlotAt(row.first + c).length != 0) {
                return static_cast<int>(r);
            }
        }
    }
    return 0;
}

// A 0 means that nothing is found yet, which works because rows and columns count from 1. Texts in
// B2 and D5 alone give first row 2, first column 2, 4 rows and 3 columns.
CellRange Sheet::UsedRange() const {
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const RowSlot& cells = m_rows[r];
        for (std::size_t c = 0; c < cells.width; ++c) {
            if (SlotAt(cells.first + c).length == 0) {
                continue;
            }
            const int row = static_cast<int>(r) + 1;
            const int column = static_cast<int>(c) + 1;
            firstRow = firstRow == 0 ? row : std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = firstColumn == 0 ? column : std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    if (firstRow == 0) {
        return {};
    }
    return {firstRow, firstColumn, lastRow - firstRow + 1, lastColumn - firstColumn + 1};
}

bool Sheet::BlockFits(const CellRange& range) {
    return range.CellCount() <= kMaxBlockCells;
}

Rows Sheet::Block(const CellRange& range) const {
    Rows rows;
    // Checked before anything is reserved, so a block over the limit costs no memory.
    if (range.rowCount < 1 || range.columnCount < 1 || !BlockFits(range)) {
        return rows;
    }
    rows.reserve(static_cast<std::size_t>(range.rowCount));
    for (int r = range.firstRow; r <= range.LastRow(); ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(range.columnCount));
        for (int c = range.firstColumn; c <= range.LastColumn(); ++c) {
            // Cell gives "" outside the stored cells, which keeps each row at the full column
            // count. The texts are copied and outlive changes to the sheet.
            row.emplace_back(Cell(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Counts capacities rather than sizes, since reserved room is memory too. Chunks are made at full
// length, so their number is enough.
std::uint64_t Sheet::HeldBytes() const {
    std::uint64_t held = m_blocks.capacity() * sizeof(std::vector<char>) +
                         m_chunks.size() * kChunkSlots * sizeof(CellSlot) +
                         m_chunks.capacity() * sizeof(std::vector<CellSlot>) + m_rows.capacity() * sizeof(RowSlot);
    for (const std::vector<char>& block : m_blocks) {
        held += block.capacity();
    }
    return held;
}

// For 5 bytes into A1 of a sheet that has stored nothing, this adds one row record, one chunk of
// 4096 slots with its vector, and a block of 4096 bytes with its vector.
std::uint64_t Sheet::GrowthToSet(int row, int column, std::size_t length) const {
    if (row < 1 || column < 1) {
        return 0;
    }
    const auto r = static_cast<std::size_t>(row);
    std::uint64_t growth = 0;
    if (r > m_rows.size()) {
        growth += (Grown(m_rows.capacity(), r) - m_rows.capacity()) * sizeof(RowSlot);
    }
    // Rounded up to whole chunks as in Slot; a row that has the room gives 0 and adds nothing.
    const std::size_t chunks = (SlotsNeeded(r, static_cast<std::size_t>(column)) + kChunkSlots - 1) / kChunkSlots;
    if (chunks > m_chunks.size()) {
        growth += (chunks - m_chunks.size()) * kChunkSlots * sizeof(CellSlot) +
                  (Grown(m_chunks.capacity(), chunks) - m_chunks.capacity()) * sizeof(std::vector<CellSlot>);
    }
    // The old text's place is not considered, so a write that fits there takes less than this
    // figure. An empty text opens no block.
    if (const std::size_t block = length > 0 ? BlockToOpen(length) : 0; block > 0) {
        growth +=
            block + (Grown(m_blocks.capacity(), m_blocks.size() + 1) - m_blocks.capacity()) * sizeof(std::vector<char>);
    }
    return growth;
}

} // namespace office
