#pragma once

#include "app/controls/CLabelCtrl.h"
#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "archive/AutoImport.h"
#include "common/widgets/CSkinButton.h"

#include <string>
#include <vector>

class CVELMApp;
class WindowServices;

// "自动批量导入文件...": folders dropped on the main window become units and persons under the selected
// unit, their Word, Excel and PDF files archive records; documents dropped alone become records of the
// selected person.
class CDlgAutoImport : public CSkinDialog {
public:
    CDlgAutoImport(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
    ~CDlgAutoImport() override;

    void AddDroppedPaths(const std::vector<std::string>& paths);
    void Analyse();
    void OnStartImport();

    bool m_bFolderMode = true;
    std::vector<std::string> m_arrDropped;
    archive::AutoImportPlan m_plan;
    CPercentProgressCtrl m_progress;
    CLabelCtrl m_lblUnits;
    CLabelCtrl m_lblPersons;
    CLabelCtrl m_lblFiles;
    CLabelCtrl m_lblSelected;
    CSkinButton m_btnStart;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;

private:
    // Stops with a warning; the start button is enabled again.
    void Refuse(const std::string& message);
    archive::AutoImportHooks Hooks();

    // The node added last: it is the selected one once the import ends.
    std::string m_strLastAddedId;

    CVELMApp& m_app;
    WindowServices& m_windows;
};
