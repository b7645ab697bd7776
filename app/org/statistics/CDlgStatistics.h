#pragma once

#include "app/controls/CBtnList.h"
#include "app/controls/CEditSearch.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"
#include "org/statistics/StatScope.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class CVELMApp;
class WindowServices;
class CStatPage;
class CDlgSelectUnit;

// The classified statistics: the list of the eight statistics on the left, one page at a time on the
// right, and above the list the unit whose subtree every page is restricted to.
class CDlgStatistics : public CSkinDialog {
public:
    static constexpr int kKindList = 1010;
    static constexpr int kUnitBox = 1071;
    static constexpr int kChooseUnit = 1033;
    static constexpr int kPageCount = 8;
    static constexpr int kExitRow = 8;

    CDlgStatistics(QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgStatistics() override;

    // 0 rank ... 7 archive kinds; set before the dialog runs.
    int m_nStartPage = 0;
    // The chosen unit; empty for all units.
    std::string m_strFilterUnitId;
    // The year the age page counts in; tests pin it.
    stats::YearClock m_clock = stats::SystemYear;
    // The unit picker; tests put their own in its place.
    std::function<int(std::string& id, std::string& name)> m_runUnitPicker;

    // The ids of the chosen unit's subtree; all when no unit is chosen, none when the tree lacks it.
    stats::StatScope BuildIdFilter() const;
    CVELMApp& App() const { return m_app; }
    WindowServices& Windows() const { return m_windows; }

    void OnKindClick(int row);
    void OnUnitPicked(int controlId, const std::string& id);
    void OnChooseUnit();

    CStatPage* Page(int index) const { return m_pages[static_cast<std::size_t>(index)].get(); }
    int CurrentRow() const { return m_list.GetCurSel(); }

    CEditSearch m_editUnit;
    CSkinButton m_btnChoose;
    CSkinButton m_btnClose;
    CBtnList m_list;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    CVELMApp& m_app;
    WindowServices& m_windows;
    std::array<std::unique_ptr<CStatPage>, kPageCount> m_pages;
};
