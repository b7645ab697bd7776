#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "platform/ui/ListCtrl.h"

#include <vector>

class CVELMApp;

// "打印...": prints all pages of the active form view, both sides in one run when asked, or the pages
// checked in the list.
class CDlgPrintSelect : public CSkinDialog {
public:
    static constexpr const char* kPrintFailed = "打印失败！";
    explicit CDlgPrintSelect(QWidget* parent = nullptr);
    CDlgPrintSelect(CVELMApp& app, QWidget* parent);
    ~CDlgPrintSelect() override;

    // 0 all pages, 1 the checked pages.
    int m_nPrintMode = 0;
    int m_bDuplex = 0;
    ui::ListCtrl m_listPages;
    CSkinButton m_btnPrint;
    CSkinButton m_btnClose;
    CSkinButton m_btnCheckAll;
    CSkinButton m_btnInvert;
    CSkinButton m_btnRange;

    // The checked rows, in list order.
    std::vector<int> CheckedRows() const;

protected:
    bool OnInitDialog() override;

private:
    void OnModeChanged(int mode);
    void OnCheckAll();
    void OnInvert();
    void OnCheckRange();
    void OnPrint();

    CVELMApp& m_app;
};
