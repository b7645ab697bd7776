/*
 * Counts penalties per year and lists the records of the selected year. OnInitDialog sets up both
 * lists, fits the date column to the font and calls Refresh, which fills the summary, selects its
 * first row and has FillDetail query that year. The detail rows go to the list just as the query
 * returns them, so the query's column order and the list's must agree.
 */
#include "app/org/statistics/CDlgStatPenalty.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "org/statistics/PenaltyStatistics.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kYearColumn = 2;
constexpr int kDateColumn = 4;
constexpr int kReasonColumn = 6;
constexpr int kIdColumn = 9;
// A cell keeps two pixels free on either side of its text.
constexpr int kCellPadding = 4;

} // namespace

CDlgStatPenalty::CDlgStatPenalty(QWidget* parent) : CStatPage(IDD_STAT_PENALTY, parent) {}

bool CDlgStatPenalty::OnInitDialog() {
    CStatPage::OnInitDialog();
    SetUpList(m_listSummary, {{"", ui::LVCFMT_LEFT, 0},
                              {"序号", ui::LVCFMT_CENTER, 0},
                              {"年份", ui::LVCFMT_CENTER, 45},
                              {"人数", ui::LVCFMT_RIGHT, 45}});
    SetUpList(m_listDetail, {{"", ui::LVCFMT_CENTER, 0},
                             {"序号", ui::LVCFMT_CENTER, 45},
                             {"单位", ui::LVCFMT_CENTER, 120},
                             {"姓名", ui::LVCFMT_CENTER, 55},
                             {"时间", ui::LVCFMT_CENTER, 60},
                             {"所受处分", ui::LVCFMT_CENTER, 75},
                             {"受处分原因", ui::LVCFMT_CENTER, 105},
                             {"处分机关", ui::LVCFMT_CENTER, 80},
                             {"文号", ui::LVCFMT_CENTER, 55},
                             {"", ui::LVCFMT_CENTER, 0}});
    // A whole date ("2013-12-31") fits its column in the list's font; the reason column gives the room.
    const int dateWidth =
        QFontMetrics(m_listDetail.font()).horizontalAdvance(QStringLiteral("2013-12-31")) + kCellPadding;
    const int grow = dateWidth - m_listDetail.GetColumnWidth(kDateColumn);
    // If a date needs 76 pixels, the column grows from 60 by 16 and the reason column shrinks from
    // 105 to 89. The reason column never goes below 60, so with growth beyond 45 the list gets
    // wider as a whole.
    if (grow > 0) {
        m_listDetail.SetColumnWidth(kDateColumn, dateWidth);
        m_listDetail.SetColumnWidth(kReasonColumn, std::max(60, m_listDetail.GetColumnWidth(kReasonColumn) - grow));
    }
    ConnectLists([this] { FillDetail(); }, kIdColumn);
    Refresh();
    return true;
}

void CDlgStatPenalty::Refresh() {
    std::string error;
    const stats::StatScope scope = Scope();
    // The summary has no share column, and the last argument is false where the pages with such a
    // column pass true.
    FillSummary(Read([&](CDataAccess& db) { return stats::ComputePenalties(db, scope, error); }), false);
    ReportError(error);
    SelectOnly(m_listSummary, 0);
    FillDetail();
}

void CDlgStatPenalty::FillDetail() {
    m_listDetail.DeleteAllItems();
    const int row = m_listSummary.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    const stats::StatScope scope = Scope();
    const std::string year = m_listSummary.GetItemText(row, kYearColumn);
    // The database type is read before the query, so the lambda uses local values only and touches
    // no state of the dialog.
    const bool sqlServer = App().m_bSQLServer != 0;
    ShowDetail([&](CDataAccess& db) { return stats::QueryPenaltyRecords(db, scope, year, sqlServer); },
               [](const stats::TextRow& r) { return r; });
}
