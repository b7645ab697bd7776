/*
 * Edits and reads the sheets of one shared workbook, looking the sheet up by name on each call.
 * The checks come before the first change, so a call that answers false has altered nothing.
 * WriteRange and ReadCells both rely on GetBlockRange to prove that the sheet exists and the block
 * is not empty. Successful edits end with Touch on the workbook.
 */
#include "platform/office/CExcelBook.h"

#include <algorithm>

void CExcelBook::Attach(std::shared_ptr<office::Workbook> workbook) {
    m_workbook = std::move(workbook);
}

// Null covers a missing workbook too, so after a non-null answer m_workbook can be used without a
// further check.
office::Sheet* CExcelBook::FindSheet(const std::string& sheetName) const {
    return m_workbook ? m_workbook->Find(sheetName) : nullptr;
}

bool CExcelBook::EnsureSheets(const std::vector<std::string>& names) {
    if (!m_workbook || names.empty()) {
        return false;
    }
    office::Workbook& book = *m_workbook;
    // Each new sheet goes to the front, so walking the names backwards leaves them in the given
    // order: for A and B, B is added first, then A before it.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        std::size_t old = 0;
        for (std::size_t p = 1; p <= book.Count(); ++p) {
            if (book.Find(*it) == book.At(p)) {
                old = p;
                break;
            }
        }
        // The new sheet comes first, so that replacing the only sheet never leaves the workbook empty.
        book.ActivateFirst();
        book.Add().SetName(*it);
        if (old != 0) {
            // The sheet just added in front moved the old one up by one position: found at 2, it
            // is now at 3.
            book.Delete(old + 1);
        }
    }
    // For example, one blank sheet and two new names make three, and the blank one, now last,
    // goes.
    if (book.Count() > names.size()) {
        book.Delete(book.Count());
    }
    book.Touch();
    return true;
}

bool CExcelBook::SetTextFormat(const std::string& sheetName) {
    office::Sheet* sheet = FindSheet(sheetName);
    if (sheet == nullptr) {
        return false;
    }
    sheet->SetNumberFormat("@");
    m_workbook->Touch();
    return true;
}

bool CExcelBook::SetRowHeight(const std::string& sheetName, double points) {
    office::Sheet* sheet = FindSheet(sheetName);
    if (sheet == nullptr || points <= 0) {
        return false;
    }
    sheet->SetRowHeight(points);
    m_workbook->Touch();
    return true;
}

bool CExcelBook::WriteRange(const std::string& sheetName, int firstRow, int firstColumn, const office::Rows& rows) {
    if (rows.empty() || rows.front().empty()) {
        return false;
    }
    const auto columns = static_cast<int>(rows.front().size());
    const std::optional<office::CellRange> block =
        GetBlockRange(sheetName, firstRow, firstColumn, static_cast<int>(rows.size()), columns);
    if (!block) {
        return false;
    }
    // Not null here, as GetBlockRange has already found the sheet.
    office::Sheet* sheet = FindSheet(sheetName);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const auto cc = static_cast<std::size_t>(c);
            // Short rows are filled up with empty texts, and texts beyond the first row's width
            // are left out.
            sheet->SetCell(firstRow + static_cast<int>(r), firstColumn + c, cc < rows[r].size() ? rows[r][cc] : "");
        }
    }
    m_workbook->Touch();
    return true;
}

bool CExcelBook::ReadCells(const std::string& sheetName, office::Rows& rows) const {
    const std::optional<office::CellRange> used = GetUsedRange(sheetName);
    if (!used || !office::Sheet::BlockFits(*used)) {
        return false;
    }
    office::Rows block = FindSheet(sheetName)->Block(*used);
    rows.insert(rows.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    return true;
}

std::optional<office::CellRange> CExcelBook::GetBlockRange(const std::string& sheetName, int firstRow, int firstColumn,
                                                           int rowCount, int columnCount) const {
    if (firstRow < 1 || firstColumn < 1 || rowCount < 1 || columnCount < 1 || sheetName.empty() ||
        FindSheet(sheetName) == nullptr) {
        return std::nullopt;
    }
    return office::CellRange{firstRow, firstColumn, rowCount, columnCount};
}

std::optional<office::CellRange> CExcelBook::GetUsedRange(const std::string& sheetName) const {
    const office::Sheet* sheet = FindSheet(sheetName);
    if (sheet == nullptr) {
        return std::nullopt;
    }
    const office::CellRange used = sheet->UsedRange();
    // A used range without rows or columns ends as no range, since GetBlockRange wants at least 1
    // of each.
    return GetBlockRange(sheetName, used.firstRow, used.firstColumn, used.rowCount, used.columnCount);
}
