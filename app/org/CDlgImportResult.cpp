/*
 * Lists the rows an import did not take and writes those worth another try to a workbook. The list
 * is filled from m_outcome.failed in its own order, so a row's place in the list is also its index
 * in that vector, and ShowReason relies on this. The outcome is held by reference, so the caller's
 * object has to outlive the dialog.
 */
#include "app/org/CDlgImportResult.h"

#include "app/org/OrgTreeWidgets.h"
#include "app/org/PersonTemplates.h"
#include "app/org/SheetFiles.h"
#include "platform/office/XlsxWriter.h"

#include <QItemSelectionModel>

namespace {
constexpr int kSummary = 1142;
constexpr int kReason = 1143;
constexpr int kSave = 1004;
} // namespace

CDlgImportResult::CDlgImportResult(const persons::ImportOutcome& outcome, QWidget* parent)
    : CSkinDialog(IDD_DLG_IMPORT_RESULT, parent), m_outcome(outcome) {
    RegisterPersonTemplates();
    m_strCaption = "批量新增人员";
}

CDlgImportResult::~CDlgImportResult() = default;

bool CDlgImportResult::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(kSave, &m_btnSave);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SetDlgItemText(kSummary, m_outcome.Summary());
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_list.SetRowHeight(22);
    m_list.InsertColumn(0, "行号", ui::LVCFMT_CENTER, 40);
    m_list.InsertColumn(1, "部门/姓名", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, "未导入原因", ui::LVCFMT_LEFT, 320);
    // A workbook of the whole organisation may fail row by row.
    orgwidgets::FillList(m_list, [this] {
        std::vector<ui::ListRow> rows;
        for (const persons::FailedImportRow& failed : m_outcome.failed) {
            // A department's name, a person's, or both where a person was written on a department's row.
            const std::string department = !failed.cells.empty() ? failed.cells[0] : std::string();
            const std::string person = failed.cells.size() > 1 ? failed.cells[1] : std::string();
            // The cells {"A", "B"} give "A / B", {"", "B"} gives "B" and {"A"} gives "A". A row
            // with no cells gets an empty name, as the size tests above keep short rows from being
            // read past their end.
            const std::string name = department.empty() ? person
                                     : person.empty()   ? department
                                                        : department + " / " + person;
            rows.push_back(ui::ListRow::Of({std::to_string(failed.sheetRow), name, failed.reason}));
        }
        return rows;
    });
    connect(m_list.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowReason(ui::ListCtrl::RowOf(current)); });
    if (!m_outcome.failed.empty()) {
        // The handler is connected before this line so that the change of the current row reaches
        // ShowReason and the first reason is shown at once.
        m_list.setCurrentIndex(m_list.RowIndex(0));
    }
    OnCommandId(kSave, [this] { OnSave(); });
    // With every row stored, or left out by its kind, there is nothing to save.
    EnableDlgItem(kSave, m_outcome.AnyToTryAgain());
    return true;
}

void CDlgImportResult::ShowReason(int row) {
    // An index outside the failed rows, such as a negative one when no row is current, clears the
    // text instead of reading beyond the vector.
    if (row < 0 || static_cast<std::size_t>(row) >= m_outcome.failed.size()) {
        SetDlgItemText(kReason, "");
        return;
    }
    SetDlgItemText(kReason, m_outcome.failed[static_cast<std::size_t>(row)].reason);
}

void CDlgImportResult::OnSave() {
    // OnSave is public, so the disabled button alone does not keep out a call with nothing to
    // save.
    if (!m_outcome.AnyToTryAgain()) {
        return;
    }
    const std::string path = sheetfiles::ChooseWorkbookToSave(this);
    // An empty path means no file was chosen: nothing is written and no message is shown.
    if (path.empty()) {
        return;
    }
    std::string error;
    if (!office::WriteXlsx(path, persons::kImportSheetName, m_outcome.FailedSheet(), error, m_outcome.FailedFlaws())) {
        ui::MessageBox("保存失败：" + path, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    ui::MessageBox("未导入的行已保存到 " + path, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
}
