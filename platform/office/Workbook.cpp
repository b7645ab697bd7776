#include "platform/office/Workbook.h"

#include <algorithm>

namespace office {
namespace {

const std::string kEmpty;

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

const std::string& Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return kEmpty;
    }
    const Row& r = m_rows[static_cast<std::size_t>(row - 1)];
    return static_cast<std::size_t>(column) > r.size() ? kEmpty : r[static_cast<std::size_t>(column - 1)];
}

void Sheet::SetCell(int row, int column, std::string text) {
    if (row < 1 || column < 1) {
        return;
    }
    if (!m_flaws.empty()) {
        m_flaws.erase({row, column});
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (text.empty() && (r > m_rows.size() || c > m_rows[r - 1].size())) {
        return;
    }
    if (r > m_rows.size()) {
        m_rows.resize(r);
    }
    Row& cells = m_rows[r - 1];
    if (c > cells.size()) {
        cells.resize(c);
    }
    cells[c - 1] = std::move(text);
}

void Sheet::SetRow(int row, Row cells) {
    if (row < 1) {
        return;
    }
    const auto r = static_cast<std::size_t>(row);
    if (r > m_rows.size()) {
        m_rows.resize(r);
    }
    if (m_rows[r - 1].empty()) {
        m_rows[r - 1] = std::move(cells);
        return;
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].empty()) {
            SetCell(row, static_cast<int>(c) + 1, std::move(cells[c]));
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
    m_rows.insert(m_rows.begin() + (row - 1), static_cast<std::size_t>(count), Row());
    m_flaws = ShiftedFlaws(m_flaws, row, count);
}

void Sheet::DeleteRows(int row, int count) {
    if (row < 1 || count < 1 || static_cast<std::size_t>(row) > m_rows.size()) {
        return;
    }
    const std::size_t first = static_cast<std::size_t>(row - 1);
    const std::size_t last = std::min(m_rows.size(), first + static_cast<std::size_t>(count));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                 m_rows.begin() + static_cast<std::ptrdiff_t>(last));
    m_flaws = ShiftedFlaws(m_flaws, row, -count);
}

void Sheet::Clear() {
    m_rows.clear();
    m_flaws.clear();
}

std::size_t Sheet::RowWidth(int row) const {
    return row >= 1 && static_cast<std::size_t>(row) <= m_rows.size() ? m_rows[static_cast<std::size_t>(row - 1)].size()
                                                                      : 0;
}

int Sheet::LastUsedRow() const {
    for (std::size_t r = m_rows.size(); r > 0; --r) {
        const Row& cells = m_rows[r - 1];
        if (std::any_of(cells.begin(), cells.end(), [](const std::string& s) { return !s.empty(); })) {
            return static_cast<int>(r);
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
        const Row& cells = m_rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].empty()) {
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
            row.push_back(Cell(r, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Workbook::Workbook() {
    m_sheets.emplace_back("Sheet1");
}

Workbook Workbook::FromSheets(std::vector<Sheet> sheets) {
    Workbook workbook;
    if (!sheets.empty()) {
        workbook.m_sheets = std::move(sheets);
    }
    workbook.m_active = 1;
    return workbook;
}

void Workbook::ReplaceWith(Workbook other) {
    m_sheets = std::move(other.m_sheets);
    m_active = other.m_active;
    Touch();
}

Sheet* Workbook::At(std::size_t position) {
    return position >= 1 && position <= m_sheets.size() ? &m_sheets[position - 1] : nullptr;
}

const Sheet* Workbook::At(std::size_t position) const {
    return position >= 1 && position <= m_sheets.size() ? &m_sheets[position - 1] : nullptr;
}

Sheet* Workbook::Find(const std::string& name) {
    return const_cast<Sheet*>(static_cast<const Workbook*>(this)->Find(name));
}

const Sheet* Workbook::Find(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const Sheet& sheet : m_sheets) {
        if (SameSheetName(sheet.Name(), name)) {
            return &sheet;
        }
    }
    return nullptr;
}

Sheet& Workbook::Add() {
    const std::size_t at = std::min(m_active, m_sheets.size() + 1);
    m_sheets.insert(m_sheets.begin() + static_cast<std::ptrdiff_t>(at - 1),
                    Sheet("Sheet" + std::to_string(m_sheets.size() + 1)));
    m_active = at;
    Touch();
    return m_sheets[at - 1];
}

bool Workbook::Delete(std::size_t position) {
    if (position < 1 || position > m_sheets.size() || m_sheets.size() == 1) {
        return false;
    }
    m_sheets.erase(m_sheets.begin() + static_cast<std::ptrdiff_t>(position - 1));
    if (m_active > m_sheets.size() || m_active > position) {
        m_active = std::max<std::size_t>(1, m_active - 1);
    }
    Touch();
    return true;
}

} // namespace office
