/*
 * Asks for the reason of a warning, typed or taken from a list of stock reasons. m_strReason
 * carries the text both ways: RunManualWarning sets it before DoModal, OnInitDialog puts it into
 * the field, and OnOK reads the field back into it. A click in the list replaces the field's whole
 * text, which can then be edited.
 */
#include "app/org/CDlgManualWarning.h"

#include "app/dialogs/StorableInput.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "org/warnings/AutoWarningRules.h"

namespace {
constexpr int kReason = 1040;
} // namespace

CDlgManualWarning::CDlgManualWarning(QWidget* parent) : CSkinDialog(IDD_DLG_MANUAL_WARNING, parent) {
    RegisterPersonTemplates();
    m_strCaption = "人工预警...";
}

CDlgManualWarning::~CDlgManualWarning() = default;

bool CDlgManualWarning::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_list.SetRowHeight(22);
    if (theApp.m_fontDialog) {
        m_list.setFont(theApp.m_fontDialog->QtFont());
    }
    m_list.InsertColumn(0, "", ui::LVCFMT_LEFT, 0);
    m_list.InsertColumn(1, "序号", ui::LVCFMT_CENTER, 40);
    m_list.InsertColumn(2, "预警原因", ui::LVCFMT_LEFT, 360);
    int row = 0;
    for (const std::string& reason : warnings::ManualWarningReasons()) {
        m_list.InsertItem(row, "");
        m_list.SetItemText(row, 1, std::to_string(row + 1));
        m_list.SetItemText(row, 2, reason);
        ++row;
    }
    connect(&m_list, &QAbstractItemView::clicked, this, [this] { OnListClick(); });
    SetDlgItemText(kReason, m_strReason);
    return true;
}

void CDlgManualWarning::OnListClick() {
    const int row = m_list.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    m_strReason = m_list.GetItemText(row, 2);
    SetDlgItemText(kReason, m_strReason);
}

void CDlgManualWarning::OnOK() {
    // When the check fails the dialog stays open and the field is not taken over.
    if (!CheckStorableInput(*this, {{kReason, "预警原因"}})) {
        return;
    }
    // Read from the field again, since the text may have been edited after a pick from the list.
    m_strReason = GetDlgItemText(kReason);
    CSkinDialog::OnOK();
}

std::optional<std::string> RunManualWarning(const std::string& reason) {
    CDlgManualWarning dialog;
    dialog.m_strReason = reason;
    // The answer of DoModal decides, not the text: a click in the list changes m_strReason even if
    // the dialog is then cancelled.
    if (dialog.DoModal() != ui::IDOK) {
        return std::nullopt;
    }
    return dialog.m_strReason;
}
