#pragma once

#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
class WindowServices;

// The base of the backup and restore dialogs: the file path with its browse button, the progress bar of
// the rows copied, the action button enabled by a 200 ms timer while a path is chosen, and "关闭".
class CDlgDataFile : public CSkinDialog {
public:
    static constexpr int kTimerId = 1001;
    static constexpr int kTimerPeriodMs = 200;
    static constexpr const char* kFilter = "数据备份文件 (*.bak)|*.bak|";
    static constexpr const char* kExtension = ".bak";

    CDlgDataFile(int templateId, CVELMApp& app, QWidget* parent);
    ~CDlgDataFile() override;

    std::string m_strPath;
    CPercentProgressCtrl m_progress;
    CSkinButton m_btnRun;
    CSkinButton m_btnCancel;
    CSkinButton m_btnBrowse;

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    // Chooses the file with the save (backup) or the open (restore) form of the file dialog.
    void Browse(bool save, const std::string& title);

    CVELMApp& m_app;
};

// "数据备份": every row of AD01, AD02 and AD03 into a backup file.
class CDlgBackup : public CDlgDataFile {
public:
    explicit CDlgBackup(CVELMApp& app, QWidget* parent = nullptr);
    void OnBrowse();
    void OnBackup();
};

// "数据还原": the three tables emptied and filled from a backup file.
class CDlgRestore : public CDlgDataFile {
public:
    CDlgRestore(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
    void OnBrowse();
    void OnRestore();

private:
    WindowServices& m_windows;
};
