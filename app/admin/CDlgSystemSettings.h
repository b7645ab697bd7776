#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;

// "系统设置...": which sections the person's archive page lists (basic data 1, electronic archives 2,
// penalties 4), kept per user in the settings under "Settings" / "m_tagXTSZ.iJMXS".
class CDlgSystemSettings : public CSkinDialog {
public:
    explicit CDlgSystemSettings(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgSystemSettings() override;

    bool m_bBasic = false;
    bool m_bArchives = false;
    bool m_bPenalties = false;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVELMApp& m_app;
};

// "修改档案备注...": the remark of the archive open in the form view; "保存" puts it into the current
// archive and marks the archive changed (it reaches the database when the archive is saved).
class CDlgArchiveRemark : public CSkinDialog {
public:
    explicit CDlgArchiveRemark(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgArchiveRemark() override;

    std::string m_strRemark;
    CSkinButton m_btnSave;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;

private:
    void OnSave();

    CVELMApp& m_app;
};
