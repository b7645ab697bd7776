#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <vector>

class CVELMApp;
class WindowServices;

// Leaving and retirement: serving persons of the tree are picked into a second list; "离职" gives every
// person of that list the status "退休" in one batch.
class CDlgLeave : public CSkinDialog {
public:
    CDlgLeave(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgLeave() override;

    CGridListCtrl m_listServing;
    CGridListCtrl m_listRetire;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnRight;
    CSkinButton m_btnLeft;

    void FillServing();
    void MoveToRetire();
    void MoveBack();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void SetUpList(CGridListCtrl& list);

    CVELMApp& m_app;
    WindowServices& m_windows;
    // The rows of every serving person, made once; the filter picks from them as it is typed.
    std::vector<ui::ListRow> m_inService;
};
