#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/persons/PersonImport.h"

// After an import: how many rows were stored (or that none was), the rows not imported with their sheet row
// numbers and reasons, the selected row's reason whole below the list (a long one does not fit its column), and
// "保存..." to write the rows kept for another try with their reasons to a workbook (disabled when there is none).
class CDlgImportResult : public CSkinDialog {
public:
    explicit CDlgImportResult(const persons::ImportOutcome& outcome, QWidget* parent = nullptr);
    ~CDlgImportResult() override;

    CGridListCtrl m_list;
    CSkinButton m_btnSave;
    CSkinButton m_btnClose;

    void OnSave();
    // Shows the reason of the row (by its place in the list) whole below the list.
    void ShowReason(int row);

protected:
    bool OnInitDialog() override;

private:
    const persons::ImportOutcome& m_outcome;
};
