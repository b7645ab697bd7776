/*
 * Counts persons by the values of one category and lists the persons behind the selected value.
 * The kind given to the constructor decides the column heading, the count and the detail query, so
 * one class serves four pages. Refresh runs Compute, selects the first row and then calls
 * FillDetail, which depends on that selection.
 */
#include "app/org/statistics/CDlgStatCategory.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "org/statistics/CategoryStatistics.h"

namespace {

constexpr int kValueColumn = 2;
constexpr int kIdColumn = 4;

} // namespace

CDlgStatCategory::CDlgStatCategory(int kind, QWidget* parent) : CStatPage(IDD_STAT_CATEGORY, parent), m_nKind(kind) {}

bool CDlgStatCategory::OnInitDialog() {
    CStatPage::OnInitDialog();
    // The heading is taken from the kind once, so m_nKind has to be set before the dialog is
    // initialised.
    SetUpList(m_listSummary, {{"", ui::LVCFMT_LEFT, 0},
                              {"序号", ui::LVCFMT_CENTER, 45},
                              {stats::CategoryKindOf(m_nKind).header, ui::LVCFMT_LEFT, 85},
                              {"人数", ui::LVCFMT_RIGHT, 50},
                              {"比例", ui::LVCFMT_RIGHT, 50}});
    SetUpList(m_listDetail, {{"", ui::LVCFMT_LEFT, 0},
                             {"序号", ui::LVCFMT_CENTER, 50},
                             {"姓名", ui::LVCFMT_CENTER, 60},
                             {"职务", ui::LVCFMT_LEFT, 280},
                             {"ID", ui::LVCFMT_LEFT, 0}});
    ConnectLists([this] { FillDetail(); }, kIdColumn);
    Refresh();
    return true;
}

void CDlgStatCategory::Refresh() {
    Compute();
    SelectOnly(m_listSummary, 0);
    FillDetail();
}

void CDlgStatCategory::Compute() {
    std::string error;
    const stats::StatScope scope = Scope();
    const stats::Summary summary =
        Read([&](CDataAccess& db) { return stats::ComputeCategory(db, m_nKind, scope, error); });
    FillSummary(summary, true);
    ReportError(error);
}

void CDlgStatCategory::FillDetail() {
    m_listDetail.DeleteAllItems();
    const int row = m_listSummary.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    const int count = m_listSummary.GetItemCount();
    // The last of two or more rows is taken as the total: with six rows that is row 5, while a
    // single row is an ordinary value. The query is told by this flag, not by the row's text, so a
    // value worded like the total can't be confused with it.
    const bool totalRow = count >= 2 && row == count - 1;
    const std::string value = m_listSummary.GetItemText(row, kValueColumn);
    const stats::StatScope scope = Scope();
    const int kind = m_nKind;
    ShowDetail([&](CDataAccess& db) { return stats::QueryCategoryPersons(db, kind, scope, value, totalRow); },
               [](const stats::TextRow& p) {
                   // The third value lands in the hidden ID column, index 4.
                   return std::vector<std::string>{p[0], p[1], p[2]};
               });
}
