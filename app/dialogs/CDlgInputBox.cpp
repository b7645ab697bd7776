#include "app/dialogs/CDlgInputBox.h"

#include "app/dialogs/AppTemplates.h"

namespace {
constexpr int kValue = 1040;
constexpr int kPrompt = 1142;
} // namespace

CDlgInputBox::CDlgInputBox(QWidget* parent) : CSkinDialog(IDD_DLG_INPUTBOX, parent) {
    RegisterAppTemplates();
    m_strCaption = "输入";
}

CDlgInputBox::~CDlgInputBox() = default;

bool CDlgInputBox::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SetDlgItemText(kValue, m_strValue);
    SetDlgItemText(kPrompt, m_strPrompt);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    if (QWidget* edit = GetDlgItem(kValue)) {
        edit->setFocus();
    }
    return true;
}

void CDlgInputBox::OnOK() {
    m_strValue = GetDlgItemText(kValue);
    CSkinDialog::OnOK();
}
