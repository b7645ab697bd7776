#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

class CVELMApp;
class WindowServices;

// The persons with a warning, all levels or one, from the tree's records; a click on a row selects the
// person in the tree and shows the person's archive list behind the dialog.
class CDlgRunWarning : public CSkinDialog {
public:
    CDlgRunWarning(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgRunWarning() override;

    // 0 all levels, 1 yellow, 2 orange, 3 red; set before the dialog runs.
    int m_nLevel = 0;
    CGridListCtrl m_list;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;

    void FillList();

protected:
    bool OnInitDialog() override;

private:
    void OnListClick();

    CVELMApp& m_app;
    WindowServices& m_windows;
};
