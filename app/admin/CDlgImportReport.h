#pragma once

#include "app/controls/CEditSearch.h"
#include "app/controls/CLabelCtrl.h"
#include "app/controls/CPercentProgressCtrl.h"
#include "admin/ReportFile.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/tree/OrgNode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVELMApp;
class WindowServices;
class QTreeWidget;
class QTreeWidgetItem;

// "导入上报数据": takes a report-data file of a lower office, shows its units and persons, lets the user
// choose the local unit that receives them (found by itself when the file's root came before), refuses a
// receiving unit inside the file's own tree, and runs the report import.
class CDlgImportReport : public CSkinDialog {
public:
    static constexpr int kTimerId = 1001;
    static constexpr int kTimerPeriodMs = 200;

    CDlgImportReport(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
    ~CDlgImportReport() override;

    void LoadLocalUnits();
    void OnBrowse();
    void OnSelectRoot();
    void OnImport();
    void OnClickTree(QTreeWidgetItem* item);
    void SelectReceivingUnit(const std::string& unitId);
    // Reads the chosen file into the file tree and proposes the receiving unit.
    void ShowFile(const std::string& path);
    std::string ReceivingPath() const;
    // How the file's nodes are read and its ids counted, on the worker of the reading (slower ones in tests
    // of the wait window).
    std::function<bool(const std::string&, std::vector<std::unique_ptr<OrgNode>>&, std::string&)> m_readNodes =
        admin::ReadReportFileNodes;
    std::function<std::optional<int>(const std::string&, const std::vector<std::string>&)> m_countIds =
        admin::CountFileIds;

    std::string m_strPath;
    CPercentProgressCtrl m_progress;
    CLabelCtrl m_lblReceivingPath;
    CLabelCtrl m_lblFileHeading;
    CLabelCtrl m_lblUnitHeading;
    CLabelCtrl m_lblHint;
    CSkinButton m_btnRun;
    CSkinButton m_btnCancel;
    CSkinButton m_btnBrowse;
    CSkinButton m_btnRoot;
    CEditSearch m_search;
    std::vector<std::unique_ptr<OrgNode>> m_arrLocalUnits;
    std::vector<std::unique_ptr<OrgNode>> m_arrFileNodes;
    QTreeWidget* m_pUnitTree = nullptr;
    QTreeWidget* m_pFileTree = nullptr;
    QTreeWidgetItem* m_pReceivingItem = nullptr;

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* MakeTree(int id, int placeId);
    void SetReceivingItem(QTreeWidgetItem* item);
    // Runs a reading of the chosen file through the runner, off the window thread.
    void ReadFile(const std::function<void()>& read);

    CVELMApp& m_app;
    WindowServices& m_windows;
};
