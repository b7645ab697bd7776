/*
 * Lets the user move serving persons from one list to another and, on OK, hands the IDs in the
 * second list to persons::RetirePersons as one batch. OnInitDialog takes the candidates from the
 * tree once into m_inService; FillServing rebuilds the first list from them whenever the filter
 * changes. Both lists have the same columns, with the ID in a last one of width 0, which lets
 * MoveRow work in either direction. Moving a row changes the two lists and stores nothing.
 */
#include "app/org/CDlgLeave.h"

#include "app/dialogs/FailureTeller.h"
#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "org/persons/NodeStatements.h"

#include <QLineEdit>

#include <set>

namespace {

constexpr int kFilter = 1040;
constexpr int kRetireList = 1068;
constexpr int kRight = 1236;
constexpr int kLeft = 1237;
// Has to match the place of the ID in the rows made in OnInitDialog. As the last column it also
// ends the copying loop in MoveRow.
constexpr int kIdColumn = 4;
// A unit's persons retire in one batch: on a worker, the window shown when it takes a while.
constexpr const char* kSaving = "正在保存，请稍候...";
constexpr std::chrono::milliseconds kSavingWindowDelay{300};

// Moves the first selected row of one list to the end of the other and numbers the first list again.
void MoveRow(CGridListCtrl& from, CGridListCtrl& to) {
    const int row = from.GetFirstSelectedRow();
    // The row is tested first because the ID is read from it. Without a selection, or for a row
    // with no ID, nothing moves.
    if (row < 0 || from.GetItemText(row, kIdColumn).empty()) {
        return;
    }
    const int at = to.GetItemCount();
    // The count before the insertion is the new row's index, and one more is its number: in a list
    // of 3 rows it goes to index 3 and shows 4. The loop starts at column 1 because the number
    // belongs to the list, not to the person.
    to.InsertItem(at, std::to_string(at + 1));
    for (int c = 1; c <= kIdColumn; ++c) {
        to.SetItemText(at, c, from.GetItemText(row, c));
    }
    // Deleted only after the copying, which reads the row by its index. Taking the middle row out
    // of 1, 2, 3 leaves 1 and 3, hence the new numbering below.
    from.DeleteItem(row);
    for (int r = 0; r < from.GetItemCount(); ++r) {
        from.SetItemText(r, 0, std::to_string(r + 1));
    }
}

} // namespace

CDlgLeave::CDlgLeave(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_LEAVE, parent), m_app(app), m_windows(windows) {
    RegisterPersonTemplates();
    m_strCaption = "干部离职";
}

CDlgLeave::~CDlgLeave() = default;

void CDlgLeave::SetUpList(CGridListCtrl& list) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    list.SetRowHeight(22);
    if (m_app.m_fontDialog) {
        list.setFont(m_app.m_fontDialog->QtFont());
    }
    list.InsertColumn(0, "序号", ui::LVCFMT_LEFT, 40);
    list.InsertColumn(1, "姓名", ui::LVCFMT_LEFT, 60);
    list.InsertColumn(2, "单位", ui::LVCFMT_LEFT, 140);
    list.InsertColumn(3, "职务", ui::LVCFMT_LEFT, 100);
    list.InsertColumn(kIdColumn, "ID", ui::LVCFMT_LEFT, 0);
}

bool CDlgLeave::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_listServing);
    SubclassDlgItem(kRetireList, &m_listRetire);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kRight, &m_btnRight);
    SubclassDlgItem(kLeft, &m_btnLeft);
    SetUpList(m_listServing);
    SetUpList(m_listRetire);
    OnCommandId(kRight, [this] { MoveToRetire(); });
    OnCommandId(kLeft, [this] { MoveBack(); });
    connect(&m_listServing, &QAbstractItemView::doubleClicked, this, [this] { MoveToRetire(); });
    connect(&m_listRetire, &QAbstractItemView::doubleClicked, this, [this] { MoveBack(); });
    if (auto* filter = GetDlgItemAs<QLineEdit>(kFilter)) {
        connect(filter, &QLineEdit::textChanged, this, [this] { FillServing(); });
    }
    if (const CDlgMenu* tree = m_windows.TreePanel()) {
        // Up to the whole organisation: made once, on a worker. Each letter of the filter then only picks from them
        // here, for keys typed while work runs on a worker are dropped.
        m_inService = orgwidgets::MakeRows([tree] {
            std::vector<ui::ListRow> rows;
            for (const auto& node : tree->m_arrNodes) {
                if (node->IsPerson() && node->ZT == kStateInService) {
                    // The number stays empty here; FillServing sets it by the row's place among
                    // those shown.
                    rows.push_back(ui::ListRow::Of({"", node->MC, node->DW, node->ZW, node->ID}));
                }
            }
            return rows;
        });
    }
    // Called once by hand, after m_inService is ready, because textChanged comes only when the
    // filter's text changes.
    FillServing();
    return true;
}

void CDlgLeave::FillServing() {
    const QString filter = QString::fromStdString(GetDlgItemText(kFilter));
    // The IDs already picked for retirement. Without them a person moved over would appear in the
    // first list again at the next letter typed and could be picked twice.
    std::set<QString> waiting;
    for (int r = 0; r < m_listRetire.GetItemCount(); ++r) {
        waiting.insert(QString::fromStdString(m_listRetire.GetItemText(r, kIdColumn)));
    }
    // The rows share their texts with the prepared ones: a letter typed costs a look at each name.
    std::vector<ui::ListRow> rows;
    for (const ui::ListRow& person : m_inService) {
        // The match may be anywhere in the name and is case-sensitive. An empty filter is
        // contained in every name, so clearing the field brings back everyone not yet picked.
        if (person.texts[1].contains(filter) && waiting.count(person.texts[kIdColumn]) == 0) {
            rows.push_back(person);
            // The size already counts the row just added, so the first match gets 1. Only the copy
            // is numbered; the prepared row in m_inService stays as it was.
            rows.back().texts[0] = QString::number(rows.size());
        }
    }
    m_listServing.SetRows(std::move(rows));
}

void CDlgLeave::MoveToRetire() {
    MoveRow(m_listServing, m_listRetire);
}

// The row goes to the end of the first list even if its name does not match the filter; the next
// FillServing applies the filter to it and puts it back in the tree's order.
void CDlgLeave::MoveBack() {
    MoveRow(m_listRetire, m_listServing);
}

void CDlgLeave::OnOK() {
    std::vector<std::string> ids;
    for (int r = 0; r < m_listRetire.GetItemCount(); ++r) {
        ids.push_back(m_listRetire.GetItemText(r, kIdColumn));
    }
    const auto retire = [&ids](ui::WorkMonitor& monitor, CDataAccess& lent) {
        return persons::RetirePersons(lent, ids, monitor);
    };
    // On failure the dialog stays open with both lists unchanged, so OK can be pressed again. The
    // base class's OnOK is reached only after the batch has succeeded.
    if (m_app.m_pDataAccess == nullptr || !RunBehindWindow(*m_app.m_pDataAccess, kSaving, retire, kSavingWindowDelay)) {
        TellFailure({"人员离职退休保存失败！",
                     m_app.m_pDataAccess != nullptr ? m_app.m_pDataAccess->m_strError : std::string()});
        return;
    }
    CSkinDialog::OnOK();
}
