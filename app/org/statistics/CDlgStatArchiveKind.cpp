/*
 * Counts the records of one year per archive template and lists the records behind the selected
 * template. A change of the year box triggers a new count, a click on a template fills the lower
 * list, and a double click there opens the record in the archive window. The hidden last column of
 * each list carries the ID that the next step needs: the template's for the detail query, the
 * record's for opening.
 */
#include "app/org/statistics/CDlgStatArchiveKind.h"

#include "app/org/CDlgMenu.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "archive/store/RecordLookup.h"

#include <QComboBox>

namespace {

constexpr int kTemplateIdColumn = 4;
constexpr int kRecordIdColumn = 4;

} // namespace

CDlgStatArchiveKind::CDlgStatArchiveKind(QWidget* parent) : CStatYearPage(IDD_STAT_ARCHIVE_KIND, parent) {}

bool CDlgStatArchiveKind::OnInitDialog() {
    CStatYearPage::OnInitDialog();
    SetUpList(m_listSummary, {{"", ui::LVCFMT_LEFT, 0},
                              {"序号", ui::LVCFMT_CENTER, 0},
                              {"档案名称", ui::LVCFMT_LEFT, 350},
                              {"数量", ui::LVCFMT_RIGHT, 45},
                              {"TID", ui::LVCFMT_CENTER, 0}});
    SetUpList(m_listDetail, {{"", ui::LVCFMT_LEFT, 0},
                             {"序号", ui::LVCFMT_CENTER, 40},
                             {"姓名", ui::LVCFMT_CENTER, 60},
                             {"建档日期", ui::LVCFMT_CENTER, 100},
                             {"WID", ui::LVCFMT_CENTER, 0}});
    // A new year is counted at once.
    if (QComboBox* years = YearBox()) {
        connect(years, &QComboBox::currentIndexChanged, this, [this] { RefreshInWork(); });
    }
    connect(&m_listSummary, &QAbstractItemView::clicked, this, [this] { RunComputing([this] { FillDetail(); }); });
    connect(&m_listDetail, &QAbstractItemView::doubleClicked, this, [this] { OnRecordDblClick(); });
    return true;
}

// The list is emptied before the year is checked, so without a selected year it stays empty rather
// than showing the counts of an earlier one.
void CDlgStatArchiveKind::Compute() {
    m_listSummary.DeleteAllItems();
    const std::vector<stats::CatalogueEntry> catalogue = Catalogue();
    const std::optional<int> year = SelectedYear();
    if (!year) {
        return;
    }
    std::string error;
    const stats::StatScope scope = Scope();
    const std::vector<stats::KindRow> kinds =
        Read([&](CDataAccess& db) { return stats::ComputeKinds(db, scope, catalogue, *year, error); });
    for (const stats::KindRow& row : kinds) {
        // The first cell belongs to the number column, which has no width here, and so stays
        // blank; it must still be passed, or the template ID would miss column 4.
        AppendRow(m_listSummary, {"", row.name, std::to_string(row.count), row.id});
    }
    ReportError(error);
}

void CDlgStatArchiveKind::FillDetail() {
    m_listDetail.DeleteAllItems();
    const std::optional<int> year = SelectedYear();
    const std::optional<std::string> templateId = SelectedTemplate(kTemplateIdColumn);
    // The detail query needs both the year and a template; if either is missing the list stays
    // empty.
    if (!year || !templateId) {
        return;
    }
    const stats::StatScope scope = Scope();
    ShowDetail([&](CDataAccess& db) { return stats::QueryKindRecords(db, scope, *templateId, *year); },
               [](const stats::TextRow& r) {
                   // The query gives the record's ID second; it is moved to the end to land in the
                   // hidden WID column that OnRecordDblClick reads.
                   return std::vector<std::string>{r[0], r[2], r[1]};
               });
}

// The archive window gets its record through the application's m_curArchive and the two flags, not
// through arguments, so these must be complete before runArchiveWindow is called.
void CDlgStatArchiveKind::OnRecordDblClick() {
    const int row = m_listDetail.GetFirstSelectedRow();
    WindowServices* windows = Windows();
    if (row < 0 || windows == nullptr || !windows->Dialogs().runArchiveWindow) {
        return;
    }
    CVELMApp& app = App();
    const std::string wid = m_listDetail.GetItemText(row, kRecordIdColumn);
    const std::string rid = archive::RecordOwnerOf(*app.m_pDataAccess, wid);
    // Cleared first, so nothing of the archive opened before remains in fields that are not set
    // below.
    app.m_curArchive.Clear();
    app.m_curArchive.m_nKind = kArchiveForm;
    app.m_curArchive.m_strWID = wid;
    app.m_curArchive.m_strRID = rid;
    // The owner's node is looked up by ID and only borrowed from the tree, which keeps owning it.
    // If the tree is absent or doesn't hold the person, no node is set here and the window still
    // opens.
    if (const CDlgMenu* tree = windows->TreePanel()) {
        for (const auto& node : tree->m_arrNodes) {
            if (node->ID == rid) {
                app.m_curArchive.m_pOwnerNode = node.get();
                break;
            }
        }
    }
    // Both flags are set to zero on every opening, because they are shared by the application and
    // may hold values from an earlier use.
    app.m_bEditable = 0;
    app.m_bNewArchive = 0;
    windows->Dialogs().runArchiveWindow(*windows, {}, {});
}
