/*
 * Counts persons per age band in the upper list and shows the persons of the selected band in the
 * lower one. Refresh fixes the year, computes the summary, selects its first row and calls
 * FillDetail, which also runs when the user picks another row. Both steps work with the year kept
 * in m_nYear, so a band's count and its persons rest on the same ages.
 */
#include "app/org/statistics/CDlgStatAge.h"

#include "app/org/statistics/CDlgStatistics.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "org/statistics/AgeStatistics.h"

namespace {

constexpr int kBandColumn = 2;
constexpr int kIdColumn = 6;

} // namespace

CDlgStatAge::CDlgStatAge(QWidget* parent) : CStatPage(IDD_STAT_AGE, parent) {}

bool CDlgStatAge::OnInitDialog() {
    CStatPage::OnInitDialog();
    SetUpList(m_listSummary, {{"", ui::LVCFMT_LEFT, 0},
                              {"序号", ui::LVCFMT_CENTER, 45},
                              {"年龄条件", ui::LVCFMT_LEFT, 80},
                              {"人数", ui::LVCFMT_RIGHT, 45},
                              {"比例", ui::LVCFMT_RIGHT, 50}});
    // The ID column has no width; ConnectLists gets its index to find the person behind a row.
    SetUpList(m_listDetail, {{"", ui::LVCFMT_LEFT, 0},
                             {"序号", ui::LVCFMT_CENTER, 45},
                             {"姓名", ui::LVCFMT_CENTER, 60},
                             {"出生年月", ui::LVCFMT_CENTER, 70},
                             {"年龄", ui::LVCFMT_CENTER, 45},
                             {"职务", ui::LVCFMT_LEFT, 200},
                             {"ID", ui::LVCFMT_LEFT, 0}});
    ConnectLists([this] { FillDetail(); }, kIdColumn);
    Refresh();
    return true;
}

void CDlgStatAge::Refresh() {
    // One year for the counts and the list, however long the computation takes.
    m_nYear = m_pOwner != nullptr && m_pOwner->m_clock ? m_pOwner->m_clock() : stats::SystemYear();
    std::string error;
    const stats::StatScope scope = Scope();
    const int year = m_nYear;
    FillSummary(Read([&](CDataAccess& db) { return stats::ComputeAges(db, scope, year, error); }), true);
    // The error text is filled during the computation above, so it can be reported only after
    // that.
    ReportError(error);
    // FillDetail starts from the selected row, so the selection has to come first.
    SelectOnly(m_listSummary, 0);
    FillDetail();
}

void CDlgStatAge::FillDetail() {
    m_listDetail.DeleteAllItems();
    const int row = m_listSummary.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    // The row is traced back to its band by name, not by position. A row whose name is no band
    // ends with band at -1 and leaves the lower list empty.
    const std::string name = m_listSummary.GetItemText(row, kBandColumn);
    const auto& bands = stats::AgeBands();
    int band = -1;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (name == bands[i].name) {
            band = static_cast<int>(i);
            break;
        }
    }
    if (band < 0) {
        return;
    }
    const stats::StatScope scope = Scope();
    const int year = m_nYear;
    // id, mc, csrq, xb, zw, age
    ShowDetail([&](CDataAccess& db) { return stats::QueryAgePersons(db, scope, band, year); },
               [](const stats::TextRow& p) {
                   return std::vector<std::string>{p[1], p[2], p[5], p[4], p[0]};
               });
}
