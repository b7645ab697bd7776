#include "app/login/CPasswordDialog.h"

#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/login/PasswordDialogs.h"

#include <QWidget>

CPasswordDialog::CPasswordDialog(const Look& look, QWidget* parent, CVELMApp& app)
    : CSkinDialog(look.idd, parent), m_app(app), m_look(look) {
    RegisterLoginTemplates();
    m_strCaption = look.caption;
}

CPasswordDialog::~CPasswordDialog() = default;

bool CPasswordDialog::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    login::InitPasswordDialog(*this, m_btnOK, m_btnCancel);
    FocusPassword();
    return true;
}

void CPasswordDialog::OnOK() {
    m_strTypedPassword = GetDlgItemText(m_look.passwordItem);
    if (IsRightPassword(m_strTypedPassword)) {
        CSkinDialog::OnOK();
        return;
    }
    ui::MessageBox(login::kWrongPassword, "提示", m_look.wrongIcon);
    if (m_look.refocusWhenWrong) {
        FocusPassword();
    }
}

void CPasswordDialog::FocusPassword() {
    if (QWidget* password = GetDlgItem(m_look.passwordItem)) {
        password->setFocus();
    }
}
