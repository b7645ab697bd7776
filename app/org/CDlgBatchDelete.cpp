/*
 * Fills a list with the tree's persons that IsBelowDeputySection picks out, checked from the
 * start, and deletes the checked ones in one call to persons::DeleteNodes. Each row carries its
 * node's ID in a last column of width 0; a click uses it to select the node in the tree, and
 * OnDelete collects it for the batch. The three checking buttons read the checks as a vector,
 * change that and write it back through SetChecks, which also renews the count on the delete
 * button. Rows leave the list only after the deletion has succeeded.
 */
#include "app/org/CDlgBatchDelete.h"

#include "app/dialogs/FailureTeller.h"
#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "org/persons/JuniorGrades.h"
#include "org/persons/NodeStatements.h"

namespace {

constexpr int kDelete = 1034;
constexpr int kAll = 1140;
constexpr int kInvert = 1142;
constexpr int kRange = 1145;
// Counted from 0, this has to match both the place of node->ID in JuniorRows and the last entry of
// the columns table in OnInitDialog.
constexpr int kIdColumn = 9;

// The rows of the persons below the grades, all checked, numbered in the tree's order.
std::vector<ui::ListRow> JuniorRows(const std::vector<std::unique_ptr<OrgNode>>& nodes) {
    std::vector<ui::ListRow> rows;
    for (const auto& node : nodes) {
        if (!persons::IsBelowDeputySection(*node)) {
            continue;
        }
        // The number comes from the rows kept so far, so nodes passed over leave no gap: if the
        // first node is skipped and the next two are kept, they get 1 and 2.
        ui::ListRow row = ui::ListRow::Of({"", std::to_string(rows.size() + 1), node->DW, node->MC, node->ZJ,
                                           std::to_string(node->age), node->XL, node->ZZMM, node->ZT, node->ID});
        row.checked = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

CDlgBatchDelete::CDlgBatchDelete(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_BATCH_DELETE, parent), m_app(app), m_windows(windows) {
    RegisterPersonTemplates();
    m_strCaption = "批量删除数据(副科以下)...";
}

CDlgBatchDelete::~CDlgBatchDelete() = default;

bool CDlgBatchDelete::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(kDelete, &m_btnDelete);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kAll, &m_btnAll);
    SubclassDlgItem(kInvert, &m_btnInvert);
    SubclassDlgItem(kRange, &m_btnRange);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES);
    const std::pair<const char*, int> columns[] = {{"", 22},         {"序号", 40}, {"单位", 240}, {"姓名", 75},
                                                   {"职级", 90},     {"年龄", 40}, {"学历", 85},  {"政治面貌", 80},
                                                   {"在职情况", 70}, {"", 0}};
    int c = 0;
    for (const auto& [heading, width] : columns) {
        m_list.InsertColumn(c, heading, c == 0 || c == 2 || c == kIdColumn ? ui::LVCFMT_LEFT : ui::LVCFMT_CENTER,
                            width);
        ++c;
    }
    // Without a tree panel the list stays empty, and OnDelete then ends at its message for nothing
    // checked.
    if (const CDlgMenu* tree = m_windows.TreePanel()) {
        // An organisation keeps tens of thousands of persons below the grades.
        orgwidgets::FillList(m_list, [tree] { return JuniorRows(tree->m_arrNodes); });
    }
    m_list.InitCheckHeader();
    OnCommandId(kDelete, [this] { OnDelete(); });
    OnCommandId(kAll, [this] {
        std::vector<bool> checks = Checks();
        persons::ToggleAllChecks(checks);
        SetChecks(checks);
    });
    OnCommandId(kInvert, [this] {
        std::vector<bool> checks = Checks();
        persons::InvertChecks(checks);
        SetChecks(checks);
    });
    OnCommandId(kRange, [this] {
        std::vector<bool> checks = Checks();
        persons::CheckContinuousRange(checks);
        SetChecks(checks);
    });
    connect(&m_list, &QAbstractItemView::clicked, this, [this] { OnListClick(); });
    // Has to follow the filling: the caption counts the checked rows, and they are all checked
    // before the user touches anything.
    UpdateDeleteCaption();
    return true;
}

std::vector<bool> CDlgBatchDelete::Checks() const {
    return m_list.GetChecks();
}

void CDlgBatchDelete::SetChecks(const std::vector<bool>& checks) {
    m_list.SetChecks(checks);
    UpdateDeleteCaption();
}

void CDlgBatchDelete::UpdateDeleteCaption() {
    SetDlgItemText(kDelete, persons::DeleteButtonCaption(m_list.GetCheckedCount()));
}

void CDlgBatchDelete::OnListClick() {
    // The box changes its state only after the click; the caption follows shortly.
    SetTimer(kTimerCaption, 100);
    const int row = m_list.GetNextSelectedItem(-1);
    // With no row selected an empty ID is passed on, so the list is not read at row -1.
    m_windows.SelectNodeById(row >= 0 ? m_list.GetItemString(row, kIdColumn) : std::string());
}

void CDlgBatchDelete::OnTimer(int id) {
    if (id == kTimerCaption) {
        // Stopped at its first tick, since a click needs one late refresh of the caption and not
        // one every 100 ms.
        KillTimer(kTimerCaption);
        UpdateDeleteCaption();
    }
}

void CDlgBatchDelete::OnDelete() {
    const std::vector<bool> checks = Checks();
    const int checked = m_list.GetCheckedCount();
    if (checked == 0) {
        ui::MessageBox(kNoneChecked, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    if (ui::MessageBox(persons::BatchDeleteQuestion(checked), "请确认",
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return;
    }
    // The IDs are collected before the work starts, so the worker gets plain strings and does not
    // touch the list.
    std::vector<std::string> ids;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        if (checks[static_cast<std::size_t>(r)]) {
            ids.push_back(m_list.GetItemString(r, kIdColumn));
        }
    }
    // The null test comes first because the call dereferences the pointer. Missing data access and
    // a failed deletion end in the same message, the first with an empty cause. The rows and their
    // checks stay as they were, so the user can try again.
    if (m_app.m_pDataAccess == nullptr ||
        !RunBehindWindow(*m_app.m_pDataAccess, kDeleting, [&ids](ui::WorkMonitor& monitor, CDataAccess& lent) {
            return persons::DeleteNodes(lent, ids, monitor);
        })) {
        TellFailure({kDeleteFailed, m_app.m_pDataAccess != nullptr ? m_app.m_pDataAccess->m_strError : std::string()});
        return;
    }
    // These are the checks the IDs were chosen by, so the rows removed are those that were
    // deleted: with the checks true, false, true, rows 0 and 2 go and the middle one stays.
    m_list.DeleteItems(checks);
    // Nothing here sets it back, so a later run that fails or is declined does not hide an earlier
    // deletion from the caller.
    m_bChanged = 1;
    UpdateDeleteCaption();
}
