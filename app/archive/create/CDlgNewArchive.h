#pragma once

#include "app/controls/CCellCombo.h"
#include "app/controls/CCellDate.h"
#include "app/controls/CStripedListBox.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
class WindowServices;

// The choice of a new electronic-form archive for the selected person: the form (main volume or
// supplementary list), the creation date, the remark and a year whose archive of the same form seeds the
// new one. With the application's blank-form flag set it only picks the form whose empty table is shown
// for printing.
class CDlgNewArchive : public CSkinDialog {
public:
    CDlgNewArchive(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgNewArchive() override;

    CCellCombo m_comboYear;
    CStripedListBox m_listMain;
    CStripedListBox m_listForms;
    CCellDate m_date;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    std::string m_strRemark;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool IsBlankForm() const;

    CVELMApp& m_app;
    WindowServices& m_windows;
};
