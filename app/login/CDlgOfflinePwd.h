#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// Asks for the password of an offline archive file, checked against the file itself; OK once it matched.
class CDlgOfflinePwd : public CSkinDialog {
public:
    explicit CDlgOfflinePwd(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgOfflinePwd() override;

    std::string m_strTypedPassword;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void OnDrawExtra(gdi::Dc& dc) override;

private:
    CVELMApp& m_app;
};
