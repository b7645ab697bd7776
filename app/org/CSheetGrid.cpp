/*
 * Shows one sheet of a workbook as an editable grid whose first row holds the titles and is kept
 * from edits. SheetModel holds no copy of the cells: it reads and writes the sheet directly and
 * caches just the extent of the used area. Typing goes through setData, while pasting and
 * inserting or deleting rows change the sheet itself and must then call Touch and Reload, or the
 * cached extent and the merged spans would be out of date. The sheet and the grid's own methods
 * count rows and columns from 1, the model from 0.
 */
#include "app/org/CSheetGrid.h"

#include "org/persons/PersonImport.h"
#include "platform/ui/core/MessageBox.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

namespace {

// Empty rows offered below the last used one, as room for typing: 30 used rows show as 130, an
// empty sheet as 101.
constexpr int kSpareRows = 100;
constexpr int kMinColumns = 22;
// The widest a column grows to show its title.
constexpr int kWidestTitleColumn = 240;

std::string ColumnLetters(int column) {
    std::string letters;
    // Letters are digits of base 26 without a zero, hence the c - 1 in both places. 26 gives Z and
    // stops; 28 gives B, then goes on with 1, which puts A in front: AB.
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

QString FlawTip(office::CellFlaw flaw) {
    switch (flaw) {
    case office::CellFlaw::Error:
        return QStringLiteral("错误值：请在表格程序中改正后再导入");
    case office::CellFlaw::Boolean:
        return QStringLiteral("逻辑值：请改为文字");
    case office::CellFlaw::NoResult:
        return QStringLiteral("公式没有计算结果：请在表格程序中打开并保存后再导入");
    case office::CellFlaw::None:
        break;
    }
    return {};
}

} // namespace

// The sheet's cells for the view, 1-based rows and columns mapped onto the model's 0-based ones.
class SheetModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    std::shared_ptr<office::Workbook> workbook;
    std::string sheetName;

    // Looked up by name at each call, so no pointer to a sheet is kept. Without a workbook or a
    // sheet of that name it is null, and the model reports no rows and no columns.
    office::Sheet* Sheet() const { return workbook ? workbook->Find(sheetName) : nullptr; }
    // The extent is measured inside the reset, so the view finds the new counts when the reset
    // ends.
    void Reset() {
        beginResetModel();
        Measure();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a cell, and the cells of a table have no children.
        return parent.isValid() || Sheet() == nullptr ? 0 : std::max(m_lastRow, 1) + kSpareRows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || Sheet() == nullptr ? 0 : std::max(m_lastColumn, kMinColumns);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const office::Sheet* sheet = Sheet();
        // These two roles must be handled before the block below, which returns nothing for roles
        // other than the text ones. The title row is left out and keeps its grey.
        if (sheet != nullptr && (role == Qt::BackgroundRole || role == Qt::ToolTipRole) && index.row() > 0) {
            // A cell of a workbook that holds no typed value shows it until it is written over.
            const office::CellFlaw flaw = sheet->Flaw(index.row() + 1, index.column() + 1);
            if (flaw != office::CellFlaw::None) {
                return role == Qt::BackgroundRole ? QVariant(QColor(0xFF, 0xD8, 0xD8)) : QVariant(FlawTip(flaw));
            }
        }
        if (sheet == nullptr || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            if (role == Qt::BackgroundRole && index.row() == 0) {
                return QColor(0xEE, 0xEE, 0xEE);
            }
            return {};
        }
        const std::string_view text = sheet->Cell(index.row() + 1, index.column() + 1);
        // The size is passed along because a string_view need not end in a null character.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        office::Sheet* sheet = Sheet();
        // The title row is refused here as well as in flags, because the Delete key calls setData
        // without asking for the flags.
        if (sheet == nullptr || role != Qt::EditRole || index.row() == 0) {
            return false;
        }
        const int rowsBefore = rowCount();
        const int columnsBefore = columnCount();
        const int row = index.row() + 1;
        const int column = index.column() + 1;
        std::string text = value.toString().toStdString();
        // A text can only widen the used area, so comparing with the cached extent is enough and
        // the sheet need not be measured.
        if (!text.empty()) {
            m_lastRow = std::max(m_lastRow, row);
            m_lastColumn = std::max(m_lastColumn, column);
        }
        // Emptying a cell can shrink the used area only from its last row or column: with 40 used
        // rows, clearing row 12 leaves the last row alone, clearing row 40 may not. It is worked
        // out before the text is moved into the sheet.
        const bool emptiedAnEdge = text.empty() && (row == m_lastRow || column == m_lastColumn);
        sheet->SetCell(row, column, std::move(text));
        workbook->Touch();
        if (emptiedAnEdge) {
            Measure();
        }
        // Changed counts need a full reset, otherwise one cell is redrawn. Typing in row 45 of a
        // sheet with 40 used rows raises the count from 140 to 145 and resets; typing in row 12
        // does not.
        if (rowCount() != rowsBefore || columnCount() != columnsBefore) {
            Reset();
        } else {
            emit dataChanged(index, index);
        }
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        return index.row() == 0 ? f : f | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        return orientation == Qt::Horizontal ? QString::fromStdString(ColumnLetters(section + 1))
                                             : QString::number(section + 1);
    }

private:
    // The view asks for the counts at every paint and scroll; a sheet of tens of thousands of rows is
    // measured once per change instead.
    void Measure() {
        const office::Sheet* sheet = Sheet();
        m_lastRow = sheet == nullptr ? 0 : sheet->LastUsedRow();
        m_lastColumn = sheet == nullptr ? 0 : sheet->UsedRange().LastColumn();
    }

    int m_lastRow = 0;
    int m_lastColumn = 0;
};

// The model is a child of the view, so Qt deletes it together with the view.
CSheetGrid::CSheetGrid(QWidget* parent) : QTableView(parent), m_model(new SheetModel(this)) {
    setModel(m_model);
    // A row is one line high: a text that does not fit is cut short with "…", never wrapped out of sight.
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setDefaultSectionSize(72);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

CSheetGrid::~CSheetGrid() = default;

// The workbook is shared and not copied: edits in the grid are seen by the others that hold it.
void CSheetGrid::Show(std::shared_ptr<office::Workbook> workbook, const std::string& sheetName) {
    m_model->workbook = std::move(workbook);
    m_model->sheetName = sheetName;
    Reload();
}

// Brings the view in line with the sheet after a change made past the model. The old spans are
// cleared first, since inserted or deleted rows may have moved the merged ranges.
void CSheetGrid::Reload() {
    m_model->Reset();
    setColumnWidth(2, 140); // the identity-card number
    clearSpans();
    if (const office::Sheet* sheet = Sheet()) {
        // A 部门 the file merged across its row (a note under the roster) shows across the row, as it did there.
        for (const office::CellRange& merged : sheet->Merges()) {
            // Ranges count from 1 and spans from 0: a range at row 12, column 1 that is 8 columns
            // wide starts at row 11, column 0 of the view.
            setSpan(merged.firstRow - 1, merged.firstColumn - 1, merged.rowCount, merged.columnCount);
        }
        // Scaled by 4/3, as from points to pixels at 96 dpi: a height of 15 gives 20.
        verticalHeader()->setDefaultSectionSize(static_cast<int>(sheet->RowHeight() * 4 / 3));
        // Every title shows whole on its one line ("参加工作时间"), however narrow the column was.
        const QFontMetrics metrics(font());
        // Room beside the title text: the style's margin on both sides and one average character.
        const int air =
            2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + metrics.averageCharWidth();
        for (int column = 0; column < m_model->columnCount(); ++column) {
            const QString title = m_model->data(m_model->index(0, column), Qt::DisplayRole).toString();
            const int needed = std::min(metrics.horizontalAdvance(title) + air, kWidestTitleColumn);
            // Columns are widened here and never narrowed, so a wider column keeps its width.
            if (columnWidth(column) < needed) {
                setColumnWidth(column, needed);
            }
        }
    }
}

office::Sheet* CSheetGrid::Sheet() const {
    return m_model->Sheet();
}

// Writes pasted text into the sheet in one of two ways: rows matched to the import fields go under
// the sheet's own titles, whatever column was asked for; other text goes cell by cell from the
// given position. A refused text comes back with its reason before a cell is changed.
CSheetGrid::Pasted CSheetGrid::PasteText(const std::string& text, int row, int column) {
    office::Sheet* sheet = Sheet();
    if (sheet == nullptr || row < 1 || column < 1) {
        return {};
    }
    const persons::PastedText pasted = persons::ReadPastedText(text);
    if (!pasted.refused.empty()) {
        return {{}, pasted.refused};
    }
    if (const std::optional<persons::PlacedRows>& placed = pasted.placed) {
        // The sheet's column of each field, as its own titles stand.
        const std::size_t fields = persons::ImportColumnTitles().size();
        // 0 marks a field for which no title was found.
        std::vector<int> columnOf(fields, 0);
        const int lastColumn = std::max(sheet->UsedRange().LastColumn(), static_cast<int>(fields));
        for (int c = 1; c <= lastColumn; ++c) {
            const int field = persons::FieldOfTitle(sheet->Cell(1, c));
            // A title that matches no field gives a negative number and is passed over; when a
            // title occurs twice, the first column wins.
            if (field >= 0 && columnOf[static_cast<std::size_t>(field)] == 0) {
                columnOf[static_cast<std::size_t>(field)] = c;
            }
        }
        // Starts at row 2 at the earliest to spare the titles. The loop begins at rows[1], so
        // rows[0] is not written: pasted at row 5, rows[1] lands in row 5 and rows[2] in row 6.
        const int first = std::max(row, 2);
        for (std::size_t i = 1; i < placed->rows.size(); ++i) {
            for (std::size_t f = 0; f < fields; ++f) {
                // A field without a title of its own goes to the column of its number: field 4 to
                // column 5.
                const int c = columnOf[f] > 0 ? columnOf[f] : static_cast<int>(f) + 1;
                sheet->SetCell(first + static_cast<int>(i) - 1, c, placed->rows[i][f]);
            }
        }
    } else {
        for (std::size_t i = 0; i < pasted.cells.size(); ++i) {
            const int r = row + static_cast<int>(i);
            // A line that falls on the title row is dropped, not moved down: pasted at row 1, the
            // first line is lost and the second lands in row 2.
            if (r < 2) {
                continue; // the titles stay
            }
            for (std::size_t c = 0; c < pasted.cells[i].size(); ++c) {
                sheet->SetCell(r, column + static_cast<int>(c), pasted.cells[i][c]);
            }
        }
    }
    m_model->workbook->Touch();
    Reload();
    return {pasted.Note(), {}};
}

void CSheetGrid::PasteClipboard(int row, int column) {
    const Pasted pasted = PasteText(QApplication::clipboard()->text().toStdString(), row, column);
    if (!pasted.refused.empty()) {
        ui::MessageBox(pasted.refused, "提示", ui::MB_OK | ui::MB_ICONWARNING);
    } else if (!pasted.note.empty()) {
        ui::MessageBox(pasted.note, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
}

// Nothing goes in above the titles; the test stays here because the menu's disabled entry does not
// cover other callers.
void CSheetGrid::InsertRowAt(int row) {
    if (office::Sheet* sheet = Sheet(); sheet != nullptr && row >= 2) {
        sheet->InsertRows(row, 1);
        m_model->workbook->Touch();
        Reload();
    }
}

void CSheetGrid::DeleteRowAt(int row) {
    if (office::Sheet* sheet = Sheet(); sheet != nullptr && row >= 2) {
        sheet->DeleteRows(row, 1);
        m_model->workbook->Touch();
        Reload();
    }
}

void CSheetGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex at = currentIndex();
    if (event->matches(QKeySequence::Paste) && at.isValid()) {
        PasteClipboard(at.row() + 1, at.column() + 1);
        return;
    }
    // While a cell editor is open, Delete belongs to the text being edited.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        // selectedIndexes returns a list of its own, so the loop runs on when setData resets the
        // model and the selection with it. Title cells in the selection are refused by setData.
        for (const QModelIndex& index : selectedIndexes()) {
            m_model->setData(index, QString(), Qt::EditRole);
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void CSheetGrid::contextMenuEvent(QContextMenuEvent* event) {
    // The cell under the mouse counts, not the current one.
    const QModelIndex at = indexAt(event->pos());
    if (!at.isValid()) {
        return;
    }
    const int row = at.row() + 1;
    QMenu menu(this);
    QAction* paste = menu.addAction(QStringLiteral("粘贴"));
    QAction* insert = menu.addAction(QStringLiteral("插入行"));
    QAction* remove = menu.addAction(QStringLiteral("删除行"));
    insert->setEnabled(row >= 2);
    remove->setEnabled(row >= 2);
    // exec returns null when the menu is dismissed, which matches none of the actions.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == paste) {
        PasteClipboard(row, at.column() + 1);
    } else if (chosen == insert) {
        InsertRowAt(row);
    } else if (chosen == remove) {
        DeleteRowAt(row);
    }
}
