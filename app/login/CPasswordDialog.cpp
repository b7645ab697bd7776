/*
 * Holds the sequence that the password dialogs share. OnOK reads the field, asks the derived class
 * for a database and runs that class's check on it through LongWork. Only an accepted password
 * reaches the base OnOK; otherwise the message is shown and the dialog stays open for another try.
 */
#include "app/login/CPasswordDialog.h"

#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/login/PasswordDialogs.h"
#include "app/work/LongWork.h"
#include "common/db/CDataAccess.h"

#include <QWidget>

#include <chrono>

namespace {

constexpr const char* kChecking = "正在验证密码，请稍候...";
constexpr std::chrono::milliseconds kCheckWindowDelay{300};

} // namespace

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
    // Starts as false, so a missing database ends in the same message as a wrong password.
    bool right = false;
    if (CDataAccess* db = PasswordDatabase()) {
        // The stored passwords are read behind the window: it waits for neither a slow disk nor the service.
        LongWork work(kChecking);
        work.ShowAfter(kCheckWindowDelay);
        // The check runs off the window's thread, so an IsRightPassword override must not touch
        // widgets; the typed text is therefore read into the member beforehand.
        right = work.OnDatabase(
            *db, [this](ui::WorkMonitor&, CDataAccess& lent) { return IsRightPassword(lent, m_strTypedPassword); });
    }
    if (right) {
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
