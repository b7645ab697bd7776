#pragma once

#include "app/controls/CCheckListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

class CVELMApp;

// "上报档案权限设置": the templates a reporting client may fill in (checked) or not, stored in AT01.QX in
// one batch.
class CDlgReportRight : public CSkinDialog {
public:
    static constexpr const char* kSaveFailed = "上报档案权限设置保存失败！";
    explicit CDlgReportRight(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgReportRight() override;

    CCheckListCtrl m_list;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVELMApp& m_app;
};
