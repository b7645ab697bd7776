#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <optional>
#include <string>

// The reason of a manual warning: typed, or picked from the stock reasons and edited.
class CDlgManualWarning : public CSkinDialog {
public:
    explicit CDlgManualWarning(QWidget* parent = nullptr);
    ~CDlgManualWarning() override;

    std::string m_strReason;
    CGridListCtrl m_list;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnListClick();
};

// For the archive window: the reason of a manual warning, starting from the record's present one; nothing
// when the user closes the dialog.
std::optional<std::string> RunManualWarning(const std::string& reason);
