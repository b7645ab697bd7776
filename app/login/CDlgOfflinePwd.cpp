#include "app/login/CDlgOfflinePwd.h"

#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/login/PasswordDialogs.h"
#include "app/shell/CVELMApp.h"

#include <QKeyEvent>
#include <QWidget>

CDlgOfflinePwd::CDlgOfflinePwd(QWidget* parent, CVELMApp& app) : CSkinDialog(IDD_DLG_OFFLINE_PWD, parent), m_app(app) {
    RegisterLoginTemplates();
    m_strCaption = "离线电子档案密码验证...";
}

CDlgOfflinePwd::~CDlgOfflinePwd() = default;

bool CDlgOfflinePwd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    login::InitPasswordDialog(*this, m_btnOK, m_btnCancel);
    if (QWidget* password = GetDlgItem(IDC_OFFLINE_PASSWORD)) {
        password->setFocus();
    }
    return true;
}

void CDlgOfflinePwd::OnOK() {
    m_strTypedPassword = GetDlgItemText(IDC_OFFLINE_PASSWORD);
    // The offline file itself is asked, whatever the active database interface is.
    if (login::IsOfflineFilePassword(m_app.m_adoDatabase, m_strTypedPassword)) {
        CSkinDialog::OnOK();
        return;
    }
    ui::MessageBox(login::kWrongPassword, "提示", ui::MB_ICONERROR);
    if (QWidget* password = GetDlgItem(IDC_OFFLINE_PASSWORD)) {
        password->setFocus();
    }
}

bool CDlgOfflinePwd::PreTranslateMessage(QKeyEvent* event) {
    // Enter confirms, once: passed on after a wrong password's message, it would reach the dialog again
    // while the closed message leaves no focused control, and confirm a second time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CDlgOfflinePwd::OnDrawExtra(gdi::Dc& dc) {
    login::DrawDialogBanner(*this, dc);
}
