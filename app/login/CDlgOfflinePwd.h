#pragma once

#include "app/login/CPasswordDialog.h"

class CVELMApp;
extern CVELMApp theApp;

// Asks for the password of an offline archive file, checked against the file itself; OK once it matched.
class CDlgOfflinePwd : public CPasswordDialog {
public:
    explicit CDlgOfflinePwd(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgOfflinePwd() override;

protected:
    CDataAccess* PasswordDatabase() override;
    bool IsRightPassword(CDataAccess& db, const std::string& typed) override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void OnDrawExtra(gdi::Dc& dc) override;
};
