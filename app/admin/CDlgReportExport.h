/*
 * Declares the dialog state shared by the tree, the search box and the export run: m_nMode says
 * whether the tree's choice counts, m_arrNodes owns the OrgNode objects, and the tree and last-hit
 * members are plain pointers.
 */
#pragma once

#include "app/controls/CCheckTreeCtrl.h"
#include "app/controls/CEditSearch.h"
#include "app/controls/CPercentProgressCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/tree/OrgNode.h"

#include <memory>
#include <string>
#include <vector>

class CVELMApp;

// "数据上报": writes a report-data file of the whole database (mode 0) or of the units and persons
// checked in a tree (mode 1), for the office above.
class CDlgReportExport : public CSkinDialog {
public:
    static constexpr int kTimerId = 1001;
    // At 200 ms the timer asks for about five ticks a second.
    static constexpr int kTimerPeriodMs = 200;
    static constexpr unsigned kSearchMessage = ui::WM_USER + 101;
    // Both messages are offsets from WM_USER and must stay different from each other, or a handler
    // could not tell them apart.
    static constexpr unsigned kSearchQueryMessage = ui::WM_USER + 102;

    explicit CDlgReportExport(CVELMApp& app, QWidget* parent = nullptr);
    ~CDlgReportExport() override;

    void LoadTree();
    void OnModeAll();
    void OnModeChosen();
    void OnBrowse();
    void OnExport();
    void OnSelectAboveDeputy();
    void OnCheckAll();
    void OnClearAll();
    void OnSearchPicked(const std::string& id);

    int m_nMode = 0; // 0 everything, 1 the chosen units and persons
    std::string m_strPath;
    CPercentProgressCtrl m_progress;
    CEditSearch m_search;
    CCheckTreeCtrl* m_pTree = nullptr;
    std::vector<std::unique_ptr<OrgNode>> m_arrNodes;
    // A plain pointer to a tree item: it dangles once that item is deleted, so it must be reset
    // whenever the tree is refilled.
    QTreeWidgetItem* m_pLastHit = nullptr;
    CSkinButton m_btnAboveDeputy;
    CSkinButton m_btnCheckAll;
    CSkinButton m_btnClearAll;
    CSkinButton m_btnRun;
    CSkinButton m_btnCancel;
    CSkinButton m_btnBrowse;

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void EnableChoice(bool enable);
    void OnTreeCheck(QTreeWidgetItem* item, bool checked);

    CVELMApp& m_app;
};
