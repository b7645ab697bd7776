/*
 * Turns the parse events of a sheet's XML into cells, hidden rows and columns, merged blocks and
 * table ids. Flags route each event through three stages: columns before sheetData, rows and cells
 * inside it, merges and table parts after it. A cell's start resets its buffers, text events fill
 * them, and its end chooses the text to show and writes it into the sheet. Memory is taken from
 * the budget ahead of each write and summed in charged. Finish ends the reading early once the
 * wanted rows are past; Refuse ends it with a cause.
 */
#include "platform/office/SheetStream.h"

#include <algorithm>
#include <optional>

namespace office {
namespace {

// What a flawed cell's entry, a hidden row's and a hidden run of columns' hold, in bytes of memory.
constexpr std::uint64_t kFlawCost = 64;
// XML booleans come in either spelling; any other text, an empty one included, counts as false.
bool IsTrue(std::string_view flag) {
    return flag == "1" || flag == "true";
}

// "B12" -> row 12, column 2; false for anything else or beyond the columns. Rows beyond the format's
// limit come back as one past it.
bool ParseCellReference(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long long c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        // Letters are digits from 1 to 26 in base 26, so "AB" is 1 * 26 + 2 = 28. The limit is
        // checked inside the loop so that a long run of letters cannot overflow.
        c = c * 26 + (ref[i] - 'A' + 1);
        if (c > kMaxSheetColumns) {
            return false;
        }
        ++i;
    }
    long long r = 0;
    if (i == 0 || !ParseInt(ref.substr(i), r) || r < 1) {
        return false;
    }
    // The cut keeps the number within an int, yet leaves a row past the limit recognisable, so
    // that EndCell can refuse it if the cell holds anything.
    row = static_cast<int>(std::min<long long>(r, kMaxSheetRows + 1LL));
    column = static_cast<int>(c);
    return true;
}

// "A2:C4" (or one cell, "B7") -> the block; false for anything else. Rows beyond the format's limit are cut
// to it.
bool ParseBlockReference(std::string_view ref, CellRange& block) {
    const std::size_t colon = ref.find(':');
    int firstRow = 0;
    int firstColumn = 0;
    if (!ParseCellReference(ref.substr(0, colon), firstRow, firstColumn)) {
        return false;
    }
    int lastRow = firstRow;
    int lastColumn = firstColumn;
    if (colon != std::string_view::npos && !ParseCellReference(ref.substr(colon + 1), lastRow, lastColumn)) {
        return false;
    }
    firstRow = std::min(firstRow, kMaxSheetRows);
    lastRow = std::min(lastRow, kMaxSheetRows);
    // A reversed block such as "C4:A2" is rejected, so both sizes below are at least 1: "A2:C4"
    // gives row 2, column 1, 3 rows, 3 columns.
    if (lastRow < firstRow || lastColumn < firstColumn) {
        return false;
    }
    block = {firstRow, firstColumn, lastRow - firstRow + 1, lastColumn - firstColumn + 1};
    return true;
}

} // namespace

void SheetStream::OnStart(std::string_view name, const XML_Char** attributes) {
    // Tested first, because m_inData is false both before and after the cells.
    if (m_afterData) {
        StartAfterCells(name, attributes);
        return;
    }
    if (!m_inData) {
        m_inData = name == "sheetData";
        if (name == "col") {
            StartColumns(attributes);
        }
        return;
    }
    // While an inline string is open its elements belong to m_inline alone; only the end of "is"
    // gives control back.
    if (m_inInline) {
        m_inline.OnStart(name);
    } else if (name == "row") {
        StartRow(attributes);
    } else if (name == "c") {
        StartCell(attributes);
    } else if (m_inCell && name == "v") {
        m_inValue = true;
        // Set by the element itself, not by its text, so that CellText can tell an empty value
        // from none.
        m_hasValue = true;
        m_value.clear();
    } else if (m_inCell && name == "f") {
        m_hasFormula = true;
        m_inFormula = true;
        m_formula.clear();
    } else if (m_inCell && name == "is") {
        m_inInline = true;
        m_hasInline = true;
        m_inline.Reset();
    }
}

void SheetStream::OnEnd(std::string_view name) {
    if (m_afterData && name == "tableParts") {
        Finish(); // the last that is read
    }
    if (!m_inData) {
        return;
    }
    if (m_inInline) {
        if (name == "is") {
            m_inInline = false;
        } else {
            m_inline.OnEnd(name);
        }
    } else if (name == "v") {
        m_inValue = false;
    } else if (name == "f") {
        m_inFormula = false;
    } else if (name == "c" && m_inCell) {
        EndCell();
    } else if (name == "row") {
        EndRow();
    } else if (name == "sheetData") {
        EndRow();
        m_inData = false;
        if (m_lastRow > 0) {
            Finish(); // a look at the top rows: what follows the cells is not needed
        }
        m_afterData = true;
    }
}

void SheetStream::StartAfterCells(std::string_view name, const XML_Char** attributes) {
    if (name == "mergeCell") {
        CellRange block;
        // The reference is parsed first, so one that cannot be read is skipped without costing any
        // budget.
        if (ParseBlockReference(Attribute(attributes, "ref"), block) && HoldEntry(kFlawCost)) {
            sheet.AddMerge(block);
        }
    } else if (name == "tablePart") {
        const std::string_view id = Attribute(attributes, "id");
        if (!id.empty() && HoldEntry(kFlawCost + id.size())) {
            tableRelationships.emplace_back(id);
        }
    }
}

// On false the caller must not write the entry: nothing was added to charged, which counts only
// what the budget granted.
bool SheetStream::HoldEntry(std::size_t bytes) {
    if (!m_budget.Take(bytes)) {
        Refuse("sheet entries over the budget", m_budget.Cause());
        return false;
    }
    charged += bytes;
    return true;
}

void SheetStream::OnText(std::string_view text) {
    if (m_inInline) {
        if (!m_inline.OnText(text)) {
            Refuse("inline string too long", kTextTooLong);
        }
    } else if (m_inValue) {
        // The parser may deliver one value in several pieces, hence the append. The stored size
        // never passes the limit, so the subtraction cannot wrap.
        if (text.size() > kMaxTextBytes - m_value.size()) {
            Refuse("cell value too long", kTextTooLong);
            return;
        }
        m_value.append(text);
    } else if (m_inFormula) {
        if (text.size() > kMaxTextBytes - m_formula.size()) {
            Refuse("formula too long", kTextTooLong);
            return;
        }
        m_formula.append(text);
    }
}

// A run costs one entry however wide it is. One that starts past the last column is ignored; one
// that only ends past it is cut.
void SheetStream::StartColumns(const XML_Char** attributes) {
    long long first = 0;
    long long last = 0;
    if (!IsTrue(Attribute(attributes, "hidden")) || !ParseInt(Attribute(attributes, "min"), first) ||
        !ParseInt(Attribute(attributes, "max"), last) || first < 1 || last < first || first > kMaxSheetColumns) {
        return;
    }
    if (!m_budget.Take(kFlawCost)) {
        Refuse("columns over the budget", m_budget.Cause());
        return;
    }
    charged += kFlawCost;
    sheet.HideColumns(static_cast<int>(first), static_cast<int>(std::min<long long>(last, kMaxSheetColumns)));
}

void SheetStream::StartRow(const XML_Char** attributes) {
    EndRow();
    // A row without a number follows the one before it: after row 5 it is row 6. EndRow has to run
    // first, since it sets m_nextRow.
    long long r = m_nextRow;
    const std::string_view attribute = Attribute(attributes, "r");
    if (!attribute.empty() && (!ParseInt(attribute, r) || r < 1)) {
        Refuse("bad row number", kDamaged);
        return;
    }
    m_row = static_cast<int>(std::min<long long>(r, kMaxSheetRows + 1LL));
    // This relies on rows coming in ascending order: the first one past the last wanted row, or
    // past the row kept in leftOut, ends the reading.
    if ((m_lastRow > 0 && m_row > m_lastRow) || (leftOut.row > 0 && m_row > leftOut.row)) {
        Finish();
        return;
    }
    if (IsTrue(Attribute(attributes, "hidden")) && m_row <= m_maxRows) {
        if (!m_budget.Take(kFlawCost)) {
            Refuse("rows over the budget", m_budget.Cause());
            return;
        }
        charged += kFlawCost;
        sheet.HideRow(m_row);
    }
    m_rowOpen = true;
    m_nextColumn = 1;
}

void SheetStream::EndRow() {
    if (m_rowOpen) {
        m_rowOpen = false;
        // The cut holds m_nextRow at one past the limit, however many rows without a number
        // follow.
        m_nextRow = std::min(m_row, kMaxSheetRows) + 1;
    }
}

void SheetStream::StartCell(const XML_Char** attributes) {
    if (!m_rowOpen) {
        return; // a cell outside any row is no cell of the sheet
    }
    m_inCell = true;
    m_cellRow = m_row;
    // A cell without a reference stands right of the one before it; a reference replaces both this
    // column and the row.
    m_cellColumn = m_nextColumn;
    std::string_view ref;
    std::string_view type;
    std::string_view style;
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        const std::string_view local = LocalName(a[0]);
        if (local == "r") {
            ref = a[1];
        } else if (local == "t") {
            type = a[1];
        } else if (local == "s") {
            style = a[1];
        }
    }
    if (!ref.empty() && !ParseCellReference(ref, m_cellRow, m_cellColumn)) {
        Refuse("bad cell reference", kDamaged);
        return;
    }
    // Reached by a cell without a reference that follows one in the last column;
    // ParseCellReference has already turned down larger columns.
    if (m_cellColumn > kMaxSheetColumns) {
        Refuse("too many columns", kBlockTooLarge);
        return;
    }
    // Copied, because the parser's attribute strings last only for this call and the type is
    // needed at the cell's end.
    m_type = type;
    long long index = 0;
    // A missing or out-of-range style index leaves no style, and CellText then writes a number
    // plainly.
    m_style = ParseInt(style, index) && index >= 0 && static_cast<std::size_t>(index) < m_styles.size()
                  ? &m_styles[static_cast<std::size_t>(index)]
                  : nullptr;
    m_hasValue = false;
    m_hasFormula = false;
    m_hasInline = false;
    m_value.clear();
    m_formula.clear();
}

void SheetStream::EndCell() {
    m_inCell = false;
    m_nextColumn = m_cellColumn + 1;
    CellFlaw flaw = CellFlaw::None;
    const std::string_view text = CellText(flaw);
    // Empty cells leave before the row checks, so one that carries only a style far down the sheet
    // neither causes a refusal nor counts as left out.
    if (text.empty() && flaw == CellFlaw::None) {
        return;
    }
    if (m_cellRow > kMaxSheetRows) {
        Refuse("too many rows", "工作表超过" + std::to_string(kMaxSheetRows) + "行");
        return;
    }
    if (m_cellRow > m_maxRows) {
        LeaveOut(text);
        return;
    }
    if ((m_lastRow > 0 && m_cellRow > m_lastRow) || !Hold(text.size(), flaw != CellFlaw::None)) {
        return;
    }
    sheet.SetCell(m_cellRow, m_cellColumn, text);
    if (flaw != CellFlaw::None) {
        sheet.SetFlaw(m_cellRow, m_cellColumn, flaw);
    }
}

// The first cell with content below m_maxRows fixes the row to keep; further cells of that row
// join it, and one in a later row ends the reading.
void SheetStream::LeaveOut(std::string_view text) {
    if (leftOut.row == 0) {
        leftOut.row = m_cellRow;
    }
    if (m_cellRow > leftOut.row) {
        Finish();
    } else {
        leftOut.Keep(m_cellRow, m_cellColumn, text);
    }
}

bool SheetStream::Hold(std::size_t length, bool flawed) {
    // What the sheet lets go of while it is read (texts written over) stays taken.
    const std::uint64_t growth = sheet.GrowthToSet(m_cellRow, m_cellColumn, length) + (flawed ? kFlawCost : 0);
    if (growth > 0) {
        if (!m_budget.Take(growth)) {
            Refuse("cells over the budget", m_budget.Cause());
            return false;
        }
        charged += growth;
    }
    return true;
}

std::string_view SheetStream::CellText(CellFlaw& flaw) {
    // An inline string takes precedence over a formula or a value in the same cell.
    if (m_hasInline) {
        return m_inline.Text();
    }
    const std::string_view type = m_type;
    if (m_hasFormula) {
        // A formula that is an error value is that value, whatever the file keeps as its result.
        if (IsErrorValue(m_formula)) {
            flaw = CellFlaw::Error;
            return m_formula;
        }
        // A formula of which the file keeps no result: the programs that calculate would show it. Its
        // text stands in the cell, so that the clerk sees what it was.
        if (m_fullCalculation || !m_hasValue || (m_value.empty() && type != "str" && type != "s")) {
            flaw = CellFlaw::NoResult;
            // With an empty formula text the cell shows nothing, but the flaw still keeps EndCell
            // from dropping it.
            m_shown = m_formula.empty() ? std::string() : "=" + m_formula;
            return m_shown;
        }
    }
    if (!m_hasValue) {
        return {};
    }
    if (type == "s") {
        long long index = 0;
        // An index outside the shared strings yields empty text, and EndCell then writes no cell.
        if (ParseInt(m_value, index) && index >= 0 && static_cast<std::size_t>(index) < m_shared.Count()) {
            return m_shared.At(static_cast<std::size_t>(index));
        }
        return {};
    }
    if (type == "str") {
        return DecodedText(m_value, m_shown);
    }
    if (type == "e") {
        flaw = CellFlaw::Error;
        return m_value;
    }
    if (type == "b") {
        flaw = CellFlaw::Boolean;
        return m_value == "1" ? "TRUE" : m_value == "0" ? "FALSE" : std::string_view(m_value);
    }
    if (type == "d") {
        // "2024-03-05T08:30:00" gives "2024-03-05"; without a "T" the whole value stays.
        return std::string_view(m_value).substr(0, m_value.find('T')); // an ISO date: its day
    }
    double number = 0;
    // Every type not handled above is read as a number; text that does not parse is shown as it
    // stands.
    if (m_value.empty() || !ParseDouble(m_value, number)) {
        return m_value;
    }
    if (m_style != nullptr) {
        switch (m_style->kind) {
        case FormatKind::Date:
            // An empty result means no date could be written, and the plain number below is used
            // instead; times and number formats fall back the same way.
            if (m_shown = SerialDateText(number, m_date1904); !m_shown.empty()) {
                return m_shown;
            }
            break;
        case FormatKind::Time:
            if (m_shown = SerialTimeText(number, m_style->seconds, m_style->elapsed); !m_shown.empty()) {
                return m_shown;
            }
            break;
        case FormatKind::Number:
            if (std::optional<std::string> shown = FormatNumber(number, m_style->code)) {
                m_shown = std::move(*shown);
                return m_shown;
            }
            break;
        case FormatKind::General:
            break;
        }
    }
    m_shown = NumberText(number);
    return m_shown;
}

} // namespace office
