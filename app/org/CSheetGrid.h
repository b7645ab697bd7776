#pragma once

#include "platform/office/Workbook.h"

#include <QTableView>
#include <memory>
#include <string>

class SheetModel;

// The import sheet inside its dialog: one worksheet of a workbook shown as a grid of text cells with the
// column letters and row numbers. Row 1 holds the titles and cannot be changed. Cells are typed in,
// blocks copied from a spreadsheet program are pasted as the program wrote them to the clipboard from the
// current cell on (a block copied with its title row below the sheet's titles of the same fields), and
// rows are inserted and deleted from the context menu. Flawed cells of a workbook
// read in (errors, booleans, formulas without a result) show as such until they are written over.
class CSheetGrid : public QTableView {
public:
    explicit CSheetGrid(QWidget* parent = nullptr);
    ~CSheetGrid() override;

    // Shows the sheet of the name in the workbook (shared with the workbook calls of the dialog).
    void Show(std::shared_ptr<office::Workbook> workbook, const std::string& sheetName);
    // Shows the workbook's cells again after a change made through the workbook calls.
    void Reload();
    // Pastes a text as persons::ReadPastedText takes it from the cell on; rows of the text become sheet rows.
    // Row 1 is skipped. Rows placed by their titles become whole sheet rows from the row on (row 2 at the
    // least), each field below the sheet's title of it. Answers what the clerk is to be told of the paste, or
    // why nothing was pasted.
    struct Pasted {
        std::string note;
        std::string refused;
    };
    Pasted PasteText(const std::string& text, int row, int column);
    void InsertRowAt(int row);
    void DeleteRowAt(int row);
    office::Sheet* Sheet() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Pastes the clipboard's text at the cell and tells the clerk what the paste left out.
    void PasteClipboard(int row, int column);

    SheetModel* m_model = nullptr;
};
