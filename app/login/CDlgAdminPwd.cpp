/*
 * Supplies what the administrator's dialog adds to CPasswordDialog, its look, the database and the
 * check, while the base class runs the sequence.
 */
#include "app/login/CDlgAdminPwd.h"

#include "admin/UserLogin.h"
#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/shell/CVELMApp.h"

CDlgAdminPwd::CDlgAdminPwd(QWidget* parent, CVELMApp& app)
    : CPasswordDialog({IDD_DLG_ADMIN_PWD, IDC_ADMIN_PASSWORD, "管理员密码验证...", ui::MB_ICONWARNING, false}, parent,
                      app) {}

CDlgAdminPwd::~CDlgAdminPwd() = default;

// May be null; the base class then treats the typed password as wrong.
CDataAccess* CDlgAdminPwd::PasswordDatabase() {
    return m_app.m_pDataAccess;
}

bool CDlgAdminPwd::IsRightPassword(CDataAccess& db, const std::string& typed) {
    return admin::IsAdminPassword(db, typed);
}
