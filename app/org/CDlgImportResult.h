#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/persons/PersonImport.h"

// After an import that refused rows: how many were stored, the refused rows with their sheet row numbers
// and reasons, and "保存..." to write them with their reasons to a workbook (disabled when every row was stored).
class CDlgImportResult : public CSkinDialog {
public:
    explicit CDlgImportResult(const persons::ImportOutcome& outcome, QWidget* parent = nullptr);
    ~CDlgImportResult() override;

    CGridListCtrl m_list;
    CSkinButton m_btnSave;
    CSkinButton m_btnClose;

    void OnSave();

protected:
    bool OnInitDialog() override;

private:
    const persons::ImportOutcome& m_outcome;
};
