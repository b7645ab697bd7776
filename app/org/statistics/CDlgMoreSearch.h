#pragma once

#include "app/controls/CEditSearch.h"
#include "common/widgets/CGridListCtrl.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <array>
#include <string>

class CVELMApp;
class WindowServices;

// Finds persons of the tree by up to thirteen conditions; a click on a result selects the person.
class CDlgMoreSearch : public CSkinDialog {
public:
    static constexpr int kResults = 1035;
    static constexpr int kSearch = 1048;
    static constexpr int kClear = 1049;
    static constexpr int kCardKind = 1180;
    static constexpr int kTreatment = 1182;
    static constexpr int kIdColumn = 12;
    // The edition that offers the warning-card and treatment conditions.
    static constexpr int kCardEdition = 18;

    CDlgMoreSearch(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgMoreSearch() override;

    void OnSearch();
    void OnClear();
    void OnResultClick();

    CGridListCtrl m_listResults;
    // unit, rank, post, employment status, education, political status
    std::array<CEditSearch, 6> m_boxes;
    CSkinButton m_btnSearch;
    CSkinButton m_btnClear;
    CSkinButton m_btnClose;

protected:
    bool OnInitDialog() override;

private:
    CVELMApp& m_app;
    WindowServices& m_windows;
};
