#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/warnings/WarningSettings.h"

class CVELMApp;
extern CVELMApp theApp;

// The automatic warning rules: which are on, the years in one post and the petition count. Saving brings
// the stored levels of the petition, accountability and sanction records in line with the rules and keeps
// the settings in the application and the user's settings.
class CDlgAutoWarning : public CSkinDialog {
public:
    explicit CDlgAutoWarning(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgAutoWarning() override;

    static constexpr const char* kNotAWholeNumber = "请输入一个整数。";

    CSkinButton m_btnSave;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;

private:
    void OnSave();
    bool ReadNumber(int id, int opened, int& value);

    CVELMApp& m_app;
    WarningSettings m_opened;
};
