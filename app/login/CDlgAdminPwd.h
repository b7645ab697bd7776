#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// Asks for the administrator's password before a destructive command; OK once it was confirmed through
// the active database interface (any database mode).
class CDlgAdminPwd : public CSkinDialog {
public:
    explicit CDlgAdminPwd(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgAdminPwd() override;

    std::string m_strTypedPassword;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVELMApp& m_app;
};
