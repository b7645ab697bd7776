#pragma once

#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
class WindowServices;

// "生成离线电子档案...": writes the selected person's whole archive into an offline archive file (.vdq),
// optionally protected by a password that opening the file asks for.
class CDlgMakeOffline : public CSkinDialog {
public:
    static constexpr int kTimerId = 1001;
    static constexpr int kTimerPeriodMs = 100;

    CDlgMakeOffline(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
    ~CDlgMakeOffline() override;

    void OnBrowse();
    void OnGenerate();

    std::string m_strPath;
    bool m_bNeedsPassword = false;
    // The login password at the start; it protects the file only when the box is ticked.
    std::string m_strPassword;
    CPercentProgressCtrl m_progress;
    CSkinButton m_btnGenerate;
    CSkinButton m_btnCancel;
    CSkinButton m_btnBrowse;

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    void ReadControls();

    CVELMApp& m_app;
    WindowServices& m_windows;
};

// The dialog as the archive window's button runs it; its answer (nothing is offered in network mode,
// which holds no local database to read).
int RunMakeOffline(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
