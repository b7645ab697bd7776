#include "app/login/CDlgAdminPwd.h"

#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/login/PasswordDialogs.h"
#include "app/shell/CVELMApp.h"

#include <QWidget>

CDlgAdminPwd::CDlgAdminPwd(QWidget* parent, CVELMApp& app) : CSkinDialog(IDD_DLG_ADMIN_PWD, parent), m_app(app) {
    RegisterLoginTemplates();
    m_strCaption = "管理员密码验证...";
}

CDlgAdminPwd::~CDlgAdminPwd() = default;

bool CDlgAdminPwd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    login::InitPasswordDialog(*this, m_btnOK, m_btnCancel);
    if (QWidget* password = GetDlgItem(IDC_ADMIN_PASSWORD)) {
        password->setFocus();
    }
    return true;
}

void CDlgAdminPwd::OnOK() {
    m_strTypedPassword = GetDlgItemText(IDC_ADMIN_PASSWORD);
    if (m_app.m_pDataAccess != nullptr && login::IsAdminPassword(*m_app.m_pDataAccess, m_strTypedPassword)) {
        CSkinDialog::OnOK();
        return;
    }
    ui::MessageBox(login::kWrongPassword, "提示", ui::MB_ICONWARNING);
}
