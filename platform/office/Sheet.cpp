#include "platform/office/Sheet.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace office {
namespace {

// Dead room is gathered up once there is more of it than this and more than of what is alive.
constexpr std::uint64_t kDeadRoomToGather = 1024 * 1024;

// What a store's capacity grows to for the size: twice what it was, or the size when that is more.
std::size_t Grown(std::size_t capacity, std::size_t size) {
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
            moved.emplace(std::make_pair(cell.first + shift, cell.second), flaw);
        }
    }
    return moved;
}

} // namespace

bool SameSheetName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

Sheet::Sheet(std::string name) : m_name(std::move(name)) {}

std::string_view Sheet::TextOf(CellSlot slot) const {
    if (slot.length != kLongText) {
        return {m_text.data() + slot.offset, slot.length};
    }
    std::uint64_t length = 0;
    std::memcpy(&length, m_text.data() + slot.offset, sizeof length);
    return {m_text.data() + slot.offset + sizeof length, length};
}

std::size_t Sheet::StoredBytes(CellSlot slot) const {
    return slot.length != kLongText ? slot.length : sizeof(std::uint64_t) + TextOf(slot).size();
}

std::string_view Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return {};
    }
    const RowSlot& r = m_rows[static_cast<std::size_t>(row - 1)];
    if (static_cast<std::size_t>(column) > r.width) {
        return {};
    }
    return TextOf(m_cells[r.first + static_cast<std::size_t>(column - 1)]);
}

std::size_t Sheet::CellsNeeded(std::size_t row, std::size_t column) const {
    const RowSlot r = row <= m_rows.size() ? m_rows[row - 1] : RowSlot{};
    if (column <= r.room) {
        return 0;
    }
    // The last row grows where it stands; another moves behind the last with room to grow again.
    if (r.first + r.room == m_cells.size()) {
        return r.first + column;
    }
    return m_cells.size() + std::max<std::size_t>(column, 2 * std::size_t{r.room});
}

Sheet::CellSlot& Sheet::Slot(std::size_t row, std::size_t column) {
    if (row > m_rows.size()) {
        Reserve(m_rows, row);
        m_rows.resize(row);
    }
    RowSlot& r = m_rows[row - 1];
    if (column > r.width) {
        if (const std::size_t needed = CellsNeeded(row, column); needed > 0) {
            const std::size_t first = m_cells.size();
            Reserve(m_cells, needed);
            if (r.first + r.room != first) {
                for (std::size_t i = 0; i < r.width; ++i) {
                    m_cells.push_back(m_cells[r.first + i]);
                }
                m_deadBytes += r.room * sizeof(CellSlot);
                r.first = first;
            }
            m_cells.resize(needed);
            r.room = static_cast<std::uint32_t>(needed - r.first);
        }
        r.width = static_cast<std::uint32_t>(column);
    }
    return m_cells[r.first + column - 1];
}

void Sheet::WriteText(CellSlot& slot, std::string_view text) {
    const std::size_t old = StoredBytes(slot);
    if (text.size() <= old && slot.length != kLongText) {
        if (!text.empty()) {
            std::memcpy(m_text.data() + slot.offset, text.data(), text.size());
        }
        slot.length = text.size();
        m_deadBytes += old - text.size();
        return;
    }
    const bool longText = text.size() >= kLongText;
    Reserve(m_text, m_text.size() + text.size() + (longText ? sizeof(std::uint64_t) : 0));
    slot.offset = m_text.size();
    if (longText) {
        const std::uint64_t length = text.size();
        m_text.append(reinterpret_cast<const char*>(&length), sizeof length);
    }
    m_text.append(text);
    slot.length = longText ? kLongText : text.size();
    m_deadBytes += old;
}

void Sheet::SetCell(int row, int column, std::string_view text) {
    if (row < 1 || column < 1) {
        return;
    }
    if (!m_flaws.empty()) {
        m_flaws.erase({row, column});
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (text.empty() && (r > m_rows.size() || c > m_rows[r - 1].width)) {
        return;
    }
    // A text of this sheet's own moves when the sheet's text grows: it is written from a copy.
    std::string own;
    const std::less<const char*> before;
    if (!before(text.data(), m_text.data()) && before(text.data(), m_text.data() + m_text.size())) {
        own.assign(text);
        text = own;
    }
    WriteText(Slot(r, c), text);
    CompactWhenMostlyDead();
}

void Sheet::SetRow(int row, const Row& cells) {
    if (row < 1) {
        return;
    }
    const auto r = static_cast<std::size_t>(row);
    if (r <= m_rows.size() && m_rows[r - 1].width > 0) {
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
    Slot(r, cells.size());
    const std::size_t first = m_rows[r - 1].first;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].empty()) {
            WriteText(m_cells[first + c], cells[c]);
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
    if (flaw == CellFlaw::None) {
        m_flaws.erase({row, column});
    } else {
        m_flaws[{row, column}] = flaw;
    }
}

void Sheet::InsertRows(int row, int count) {
    if (row < 1 || count < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return;
    }
    m_rows.insert(m_rows.begin() + (row - 1), static_cast<std::size_t>(count), RowSlot{});
    m_flaws = ShiftedFlaws(m_flaws, row, count);
}

void Sheet::DeleteRows(int row, int count) {
    if (row < 1 || count < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(row - 1);
    const std::size_t last = std::min(m_rows.size(), first + static_cast<std::size_t>(count));
    for (std::size_t r = first; r < last; ++r) {
        const RowSlot& gone = m_rows[r];
        m_deadBytes += gone.room * sizeof(CellSlot);
        for (std::size_t c = 0; c < gone.width; ++c) {
            m_deadBytes += StoredBytes(m_cells[gone.first + c]);
        }
    }
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                 m_rows.begin() + static_cast<std::ptrdiff_t>(last));
    m_flaws = ShiftedFlaws(m_flaws, row, -count);
    CompactWhenMostlyDead();
}

void Sheet::Clear() {
    std::string().swap(m_text);
    std::vector<CellSlot>().swap(m_cells);
    std::vector<RowSlot>().swap(m_rows);
    m_deadBytes = 0;
    m_flaws.clear();
}

void Sheet::CompactWhenMostlyDead() {
    const std::uint64_t used = m_text.size() + m_cells.size() * sizeof(CellSlot);
    if (m_deadBytes <= kDeadRoomToGather || 2 * m_deadBytes <= used) {
        return;
    }
    std::size_t liveCells = 0;
    std::size_t liveText = 0;
    for (const RowSlot& r : m_rows) {
        liveCells += r.width;
        for (std::size_t c = 0; c < r.width; ++c) {
            liveText += StoredBytes(m_cells[r.first + c]);
        }
    }
    std::string text;
    text.reserve(liveText);
    std::vector<CellSlot> cells;
    cells.reserve(liveCells);
    for (RowSlot& r : m_rows) {
        const std::size_t first = cells.size();
        for (std::size_t c = 0; c < r.width; ++c) {
            const CellSlot slot = m_cells[r.first + c];
            const std::size_t bytes = StoredBytes(slot);
            CellSlot moved;
            moved.offset = text.size();
            moved.length = slot.length;
            cells.push_back(moved);
            text.append(m_text, slot.offset, bytes);
        }
        r.first = first;
        r.room = r.width;
    }
    m_text.swap(text);
    m_cells.swap(cells);
    m_deadBytes = 0;
}

std::size_t Sheet::RowWidth(int row) const {
    return row >= 1 && static_cast<std::size_t>(row) <= m_rows.size() ? m_rows[static_cast<std::size_t>(row - 1)].width
                                                                      : 0;
}

int Sheet::LastUsedRow() const {
    for (std::size_t r = m_rows.size(); r > 0; --r) {
        const RowSlot& row = m_rows[r - 1];
        for (std::size_t c = 0; c < row.width; ++c) {
            if (m_cells[row.first + c].length != 0) {
                return static_cast<int>(r);
            }
        }
    }
    return 0;
}

CellRange Sheet::UsedRange() const {
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const RowSlot& cells = m_rows[r];
        for (std::size_t c = 0; c < cells.width; ++c) {
            if (m_cells[cells.first + c].length == 0) {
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
    if (range.rowCount < 1 || range.columnCount < 1 || !BlockFits(range)) {
        return rows;
    }
    rows.reserve(static_cast<std::size_t>(range.rowCount));
    for (int r = range.firstRow; r <= range.LastRow(); ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(range.columnCount));
        for (int c = range.firstColumn; c <= range.LastColumn(); ++c) {
            row.emplace_back(Cell(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::uint64_t Sheet::HeldBytes() const {
    return m_text.capacity() + m_cells.capacity() * sizeof(CellSlot) + m_rows.capacity() * sizeof(RowSlot);
}

std::uint64_t Sheet::GrowthToSet(int row, int column, std::size_t length) const {
    if (row < 1 || column < 1) {
        return 0;
    }
    const auto r = static_cast<std::size_t>(row);
    std::uint64_t growth = 0;
    if (r > m_rows.size()) {
        growth += (Grown(m_rows.capacity(), r) - m_rows.capacity()) * sizeof(RowSlot);
    }
    if (const std::size_t cells = CellsNeeded(r, static_cast<std::size_t>(column)); cells > m_cells.capacity()) {
        growth += (Grown(m_cells.capacity(), cells) - m_cells.capacity()) * sizeof(CellSlot);
    }
    const std::size_t text = m_text.size() + length + (length >= kLongText ? sizeof(std::uint64_t) : 0);
    if (text > m_text.capacity()) {
        growth += Grown(m_text.capacity(), text) - m_text.capacity();
    }
    return growth;
}

} // namespace office
