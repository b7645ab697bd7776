#pragma once

#include "platform/office/SharedStringStream.h"
#include "platform/office/StringItem.h"
#include "platform/office/StyleStream.h"
#include "platform/office/Workbook.h"
#include "platform/office/WorkbookBudget.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XmlPartStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace office {

// The cells of one sheet, each written into the sheet as it ends, its hidden columns and rows, its merged
// blocks and the relationships of its tables; what the sheet comes to hold is taken from the budget before it
// is written. Below maxRows (when that is less than the format's limit) nothing is read: the first row there
// that holds a cell is kept in leftOut, and what follows the cells is not read.
class SheetStream : public XmlPartStream {
public:
    SheetStream(const SharedStrings& shared, const std::vector<CellStyle>& styles, bool date1904, bool fullCalculation,
                WorkbookBudget& budget, int maxRows, int lastRow)
        : m_shared(shared), m_styles(styles), m_date1904(date1904), m_fullCalculation(fullCalculation),
          m_budget(budget), m_maxRows(maxRows), m_lastRow(lastRow) {}

    Sheet sheet;
    std::uint64_t charged = 0;
    RowsLeftOut leftOut;
    std::vector<std::string> tableRelationships; // the ids its tables have among the sheet's relationships

    void OnStart(std::string_view name, const XML_Char** attributes) override;
    void OnEnd(std::string_view name) override;
    void OnText(std::string_view text) override;

private:
    void StartRow(const XML_Char** attributes);
    void EndRow();
    void StartCell(const XML_Char** attributes);
    void EndCell();
    void StartColumns(const XML_Char** attributes);
    // After the cells: a merged block, a table's relationship.
    void StartAfterCells(std::string_view name, const XML_Char** attributes);
    // Takes what an entry of the sheet beside its cells holds from the budget.
    bool HoldEntry(std::size_t bytes);
    // Keeps what a cell below the rows read holds, once its row is the first such row.
    void LeaveOut(std::string_view text);
    // Takes from the budget what the sheet may come to hold with the cell written.
    bool Hold(std::size_t length, bool flawed);
    // The cell's text as the sheet shows it; it stays until the next cell is read.
    std::string_view CellText(CellFlaw& flaw);

    const SharedStrings& m_shared;
    const std::vector<CellStyle>& m_styles;
    const bool m_date1904;
    const bool m_fullCalculation; // every formula's stored result is a placeholder
    WorkbookBudget& m_budget;
    const int m_maxRows;
    const int m_lastRow; // 0: every row

    bool m_inData = false;
    bool m_afterData = false;
    bool m_rowOpen = false;
    int m_row = 0;
    int m_nextRow = 1;

    bool m_inCell = false;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    int m_nextColumn = 1;
    std::string m_type;
    const CellStyle* m_style = nullptr;
    bool m_hasValue = false;
    bool m_hasFormula = false;
    bool m_hasInline = false;
    bool m_inValue = false;
    bool m_inInline = false;
    bool m_inFormula = false;
    std::string m_value;
    std::string m_formula;
    std::string m_shown; // a value's text as its format or its escapes make it
    StringItem m_inline;
};

} // namespace office
