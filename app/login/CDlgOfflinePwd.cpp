#include "app/login/CDlgOfflinePwd.h"

#include "admin/UserLogin.h"
#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/login/PasswordDialogs.h"
#include "app/shell/CVELMApp.h"

#include <QKeyEvent>

CDlgOfflinePwd::CDlgOfflinePwd(QWidget* parent, CVELMApp& app)
    : CPasswordDialog({IDD_DLG_OFFLINE_PWD, IDC_OFFLINE_PASSWORD, "离线电子档案密码验证...", ui::MB_ICONERROR, true},
                      parent, app) {}

CDlgOfflinePwd::~CDlgOfflinePwd() = default;

CDataAccess* CDlgOfflinePwd::PasswordDatabase() {
    // The offline file itself is asked, whatever the active database interface is.
    return &m_app.m_adoDatabase;
}

bool CDlgOfflinePwd::IsRightPassword(CDataAccess& db, const std::string& typed) {
    return admin::IsOfflineFilePassword(db, typed);
}

bool CDlgOfflinePwd::PreTranslateMessage(QKeyEvent* event) {
    // Enter confirms, once: passed on after a wrong password's message, it would reach the dialog again
    // while the closed message leaves no focused control, and confirm a second time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return true;
    }
    return CPasswordDialog::PreTranslateMessage(event);
}

void CDlgOfflinePwd::OnDrawExtra(gdi::Dc& dc) {
    login::DrawDialogBanner(*this, dc);
}
