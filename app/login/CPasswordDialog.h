#pragma once

#include "common/widgets/CSkinButton.h"
#include "app/dialogs/CSkinDialog.h"

#include <string>

class CDataAccess;
class CVELMApp;

// A skinned dialog that asks for one password and closes with OK once the dialog's own check accepts it;
// a wrong password is told with the dialog's icon and the dialog stays.
class CPasswordDialog : public CSkinDialog {
public:
    ~CPasswordDialog() override;

    std::string m_strTypedPassword;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    struct Look {
        int idd;
        int passwordItem;
        const char* caption;
        unsigned wrongIcon;
        // Whether the password field takes the focus back after the wrong password's message.
        bool refocusWhenWrong;
    };
    CPasswordDialog(const Look& look, QWidget* parent, CVELMApp& app);

    bool OnInitDialog() override;
    void OnOK() override;
    // The database the password is checked against; none: every password is wrong.
    virtual CDataAccess* PasswordDatabase() = 0;
    // The check, on the database handed (behind the window, off its thread).
    virtual bool IsRightPassword(CDataAccess& db, const std::string& typed) = 0;

    CVELMApp& m_app;

private:
    void FocusPassword();

    Look m_look;
};
