/*
 * Fills one page of the statistics with archive templates on the left and persons on the right.
 * Compute counts, for the selected year, who handed each template in and who did not; FillDetail
 * then lists the persons of one of those two groups for the selected template. The template and
 * person ids travel in zero-width columns, so the lists themselves carry the keys for the next
 * step. The base class runs both methods in order on a refresh, while a changed state box repeats
 * the details alone.
 */
#include "app/org/statistics/CDlgStatSubmission.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"

#include <QComboBox>

namespace {

// AppendRow starts at column 1, so the fifth cell, row.id, lands in column 5. The column order in
// OnInitDialog and the cell order in Compute must change together with this number.
constexpr int kTemplateIdColumn = 5;
// NumberedRows puts the row number in column 1 and p[0] in column 2, which places p[3] in column
// 5.
constexpr int kPersonIdColumn = 5;

} // namespace

CDlgStatSubmission::CDlgStatSubmission(QWidget* parent) : CStatYearPage(IDD_STAT_SUBMISSION, parent) {}

bool CDlgStatSubmission::OnInitDialog() {
    CStatYearPage::OnInitDialog();
    SetUpList(m_listSummary, {{"", ui::LVCFMT_LEFT, 0},
                              {"序号", ui::LVCFMT_CENTER, 0},
                              {"档案名称", ui::LVCFMT_LEFT, 315},
                              {"已交", ui::LVCFMT_RIGHT, 45},
                              {"未交", ui::LVCFMT_RIGHT, 45},
                              {"TID", ui::LVCFMT_CENTER, 0}});
    SetUpList(m_listDetail, {{"", ui::LVCFMT_LEFT, 0},
                             {"序号", ui::LVCFMT_CENTER, 40},
                             {"姓名", ui::LVCFMT_CENTER, 60},
                             {"联系电话", ui::LVCFMT_CENTER, 100},
                             {"手机", ui::LVCFMT_CENTER, 80},
                             {"RID", ui::LVCFMT_CENTER, 0}});
    if (auto* state = GetDlgItemAs<QComboBox>(IDC_STAT_STATE)) {
        state->addItem(QString::fromUtf8("未交"));
        state->addItem(QString::fromUtf8("已交"));
        // Index 0 is chosen before the signal is connected, so this setup starts no computing.
        state->setCurrentIndex(0);
        connect(state, &QComboBox::currentIndexChanged, this, [this] { RunComputing([this] { FillDetail(); }); });
    }
    if (QComboBox* years = YearBox()) {
        // The base class has already filled the year box, so adding the years does not reach this
        // handler.
        connect(years, &QComboBox::currentIndexChanged, this, [this] { RefreshInWork(); });
    }
    ConnectLists([this] { FillDetail(); }, kPersonIdColumn);
    return true;
}

void CDlgStatSubmission::Compute() {
    m_listSummary.DeleteAllItems();
    const std::vector<stats::CatalogueEntry> catalogue = Catalogue();
    const std::optional<int> year = SelectedYear();
    if (!year) {
        return;
    }
    std::string error;
    const stats::StatScope scope = Scope();
    const std::vector<stats::SubmissionRow> rows =
        Read([&](CDataAccess& db) { return stats::ComputeSubmission(db, scope, catalogue, *year, error); });
    for (const stats::SubmissionRow& row : rows) {
        AppendRow(m_listSummary, {"", row.name, std::to_string(row.submitted), std::to_string(row.missing), row.id});
    }
    ReportError(error);
}

void CDlgStatSubmission::FillDetail() {
    m_listDetail.DeleteAllItems();
    const std::optional<int> year = SelectedYear();
    const std::optional<std::string> templateId = SelectedTemplate(kTemplateIdColumn);
    if (!year || !templateId) {
        return;
    }
    const auto* state = GetDlgItemAs<QComboBox>(IDC_STAT_STATE);
    // Index 1 means handed in; index 0, no selection or a missing box asks for the persons who did
    // not.
    const bool submitted = state != nullptr && state->currentIndex() == 1;
    const stats::StatScope scope = Scope();
    ShowDetail([&](CDataAccess& db) { return stats::QuerySubmissionPersons(db, scope, *templateId, *year, submitted); },
               [](const stats::TextRow& p) {
                   return std::vector<std::string>{p[0], p[1], p[2], p[3]};
               });
}
