#pragma once

#include "app/login/CPasswordDialog.h"

class CVELMApp;
extern CVELMApp theApp;

// Asks for the administrator's password before a destructive command; OK once it was confirmed through
// the active database interface (any database mode).
class CDlgAdminPwd : public CPasswordDialog {
public:
    explicit CDlgAdminPwd(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgAdminPwd() override;

protected:
    CDataAccess* PasswordDatabase() override;
    bool IsRightPassword(CDataAccess& db, const std::string& typed) override;
};
