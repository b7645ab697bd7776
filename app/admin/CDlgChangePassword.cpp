/*
 * Collects the old, new and repeated password for the logged-in user and leaves the decision to
 * admin::ChangePassword. The dialog ends with IDOK only after a change; a refusal shows the
 * outcome's message and leaves it open for another try.
 */
#include "app/admin/CDlgChangePassword.h"

#include "app/dialogs/StorableInput.h"
#include "admin/PasswordChange.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/shell/CVELMApp.h"
#include "platform/ui/core/MessageBox.h"

CDlgChangePassword::CDlgChangePassword(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_CHANGE_PASSWORD, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "修改登录密码";
}

CDlgChangePassword::~CDlgChangePassword() = default;

bool CDlgChangePassword::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    m_strUser = m_app.m_strLoginUser;
    SetDlgItemText(IDC_USER_NAME, m_strUser);
    if (QWidget* old = GetDlgItem(IDC_OLD_PASSWORD)) {
        old->setFocus();
    }
    return true;
}

void CDlgChangePassword::OnOK() {
    // Of the three fields only the new password goes through this check, before anything is handed
    // on.
    if (!CheckStorableInput(*this, {{IDC_NEW_PASSWORD, "新密码"}})) {
        return;
    }
    admin::PasswordChange change;
    change.user = m_strUser;
    change.oldPassword = GetDlgItemText(IDC_OLD_PASSWORD);
    change.newPassword = GetDlgItemText(IDC_NEW_PASSWORD);
    change.confirmation = GetDlgItemText(IDC_CONFIRM_PASSWORD);
    change.reportClient = m_app.m_bReportClient != 0;
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    const admin::PasswordOutcome outcome = admin::ChangePassword(*m_app.m_pDataAccess, change);
    if (!outcome.Changed()) {
        ui::MessageBox(outcome.message, "提示", outcome.icon);
        return;
    }
    // The application's copy follows only after the change succeeded, so a refused attempt leaves
    // the password of the current login in place.
    m_app.m_strLoginPassword = change.newPassword;
    EndDialog(ui::IDOK);
}
