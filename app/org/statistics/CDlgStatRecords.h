#pragma once

#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/statistics/RecordStatistics.h"

#include <vector>

class CVELMApp;
class WindowServices;
struct OrgNode;

// Commendations, petitions and penalties per top-level unit of the tree and per person of the chosen
// unit, as the statistics tables held them at the last refresh.
class CDlgStatRecords : public CSkinDialog {
public:
    static constexpr int kUnitsOnly = 1176;
    static constexpr int kPersonsOnly = 1177;

    CDlgStatRecords(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgStatRecords() override;

    void Compute();
    void FillUnits();
    void FillPersons();

    CGridListCtrl m_listPersons;
    CGridListCtrl m_listUnits;
    int m_bPersonsOnly = 0;
    int m_bUnitsOnly = 0;
    int m_nCurrentUnit = -1;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;

private:
    void OnUnitClick();
    void OnPersonClick();

    CVELMApp& m_app;
    WindowServices& m_windows;
    std::vector<stats::RecordUnit> m_units;
    std::vector<std::vector<OrgNode*>> m_nodes; // the person records of each unit, parallel to m_units
};
