#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;

// "修改登录密码": the logged-in user changes his own password after giving the old one.
class CDlgChangePassword : public CSkinDialog {
public:
    explicit CDlgChangePassword(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgChangePassword() override;

    std::string m_strUser;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVELMApp& m_app;
};
