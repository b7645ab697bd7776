#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The workbook calls of the batch import, on the workbook that the sheet grid of its dialog shows. Each
// call finds its worksheet by name; a missing workbook or sheet, or a block outside the sheet, makes the
// call answer FALSE (or no range) and change nothing. No call ever throws.
class CExcelBook {
public:
    CExcelBook() = default;
    ~CExcelBook() = default;

    // Holds the workbook (shared with the grid), letting go of the one held before.
    void Attach(std::shared_ptr<office::Workbook> workbook);
    std::shared_ptr<office::Workbook> Workbook() const { return m_workbook; }

    // Makes each named sheet exist as a new, empty sheet (replacing one of that name), in the given order
    // at the front; afterwards one surplus sheet at the end is deleted.
    [[nodiscard]] bool EnsureSheets(const std::vector<std::string>& names);
    // Every cell of the sheet shows its value as text ("@").
    [[nodiscard]] bool SetTextFormat(const std::string& sheetName);
    [[nodiscard]] bool SetRowHeight(const std::string& sheetName, double points);
    // Writes the rows from the cell on (1-based), as many columns as the first row has texts.
    [[nodiscard]] bool WriteRange(const std::string& sheetName, int firstRow, int firstColumn,
                                  const office::Rows& rows);
    // Appends the rows of the sheet's used range to the caller's rows; FALSE (and nothing appended) for a
    // used range of more cells than a block may span.
    [[nodiscard]] bool ReadCells(const std::string& sheetName, office::Rows& rows) const;
    [[nodiscard]] std::optional<office::CellRange> GetBlockRange(const std::string& sheetName, int firstRow,
                                                                 int firstColumn, int rowCount, int columnCount) const;
    [[nodiscard]] std::optional<office::CellRange> GetUsedRange(const std::string& sheetName) const;

private:
    office::Sheet* FindSheet(const std::string& sheetName) const;

    std::shared_ptr<office::Workbook> m_workbook;
};
