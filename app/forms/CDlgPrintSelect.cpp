/*
 * Offers the pages of the application's report view for printing, all of them or a checked
 * selection. OnInitDialog makes one row a page, the mode buttons switch the list and its helper
 * buttons on or off, and OnPrint hands the mode, the duplex flag and the checked rows to the view.
 * A print error leaves the dialog open for another try.
 */
#include "app/forms/CDlgPrintSelect.h"
#include "app/dialogs/FailureTeller.h"

#include "app/forms/CReportView.h"
#include "app/forms/FormDialogTemplates.h"
#include "app/forms/PrinterChoice.h"
#include "app/shell/CVELMApp.h"

#include <QAbstractButton>

namespace {

constexpr int kNumberWidth = 40;
constexpr int kPageWidth = 60;
constexpr int kTableWidth = 260;

} // namespace

CDlgPrintSelect::CDlgPrintSelect(QWidget* parent) : CDlgPrintSelect(theApp, parent) {}

CDlgPrintSelect::CDlgPrintSelect(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_PRINT_SELECT, parent), m_app(app) {
    RegisterFormDialogTemplates();
    m_strCaption = "打印...";
    OnCommandId(IDC_PRINT_ALL, [this] { OnModeChanged(0); });
    OnCommandId(IDC_PRINT_CHOSEN, [this] { OnModeChanged(1); });
    OnCommandId(IDC_PRINT_CHECK_ALL, [this] { OnCheckAll(); });
    OnCommandId(IDC_PRINT_INVERT, [this] { OnInvert(); });
    OnCommandId(IDC_PRINT_RANGE, [this] { OnCheckRange(); });
    OnCommandId(IDC_PRINT, [this] { OnPrint(); });
}

CDlgPrintSelect::~CDlgPrintSelect() = default;

bool CDlgPrintSelect::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_PRINT, &m_btnPrint);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_PRINT_CHECK_ALL, &m_btnCheckAll);
    SubclassDlgItem(IDC_PRINT_INVERT, &m_btnInvert);
    SubclassDlgItem(IDC_PRINT_RANGE, &m_btnRange);
    SubclassDlgItem(IDC_PRINT_PAGES, &m_listPages);
    m_listPages.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES);
    m_listPages.InsertColumn(0, "序号", ui::LVCFMT_CENTER, kNumberWidth);
    m_listPages.InsertColumn(1, "页数", ui::LVCFMT_CENTER, kPageWidth);
    m_listPages.InsertColumn(2, "档案表", ui::LVCFMT_LEFT, kTableWidth);
    m_listPages.DeleteAllItems();
    // Without a report view the list stays empty and the dialog still opens.
    const int pages = m_app.m_pReportView != nullptr ? m_app.m_pReportView->PageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        // Rows count from 0 and the texts from 1: row 0 reads "1" and "第 1 页". CheckedRows gives
        // back the row numbers, not the texts.
        const int row = m_listPages.InsertItem(i, std::to_string(i + 1));
        m_listPages.SetItemText(row, 1, "第 " + std::to_string(i + 1) + " 页");
        m_listPages.SetItemText(row, 2, "");
    }
    if (auto* all = GetDlgItemAs<QAbstractButton>(IDC_PRINT_ALL)) {
        all->setChecked(true);
    }
    // Called outright, so that m_nPrintMode and the enabled controls match the button without
    // relying on setChecked to raise the command.
    OnModeChanged(0);
    return true;
}

void CDlgPrintSelect::OnModeChanged(int mode) {
    m_nPrintMode = mode;
    const bool chosen = mode == 1;
    // Duplex is offered for all pages only, the list and its buttons for chosen pages only.
    EnableDlgItem(IDC_PRINT_DUPLEX, !chosen);
    for (int id : {IDC_PRINT_PAGES, IDC_PRINT_CHECK_ALL, IDC_PRINT_INVERT, IDC_PRINT_RANGE}) {
        EnableDlgItem(id, chosen);
    }
}

std::vector<int> CDlgPrintSelect::CheckedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < m_listPages.GetItemCount(); ++i) {
        if (m_listPages.GetCheck(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

void CDlgPrintSelect::OnCheckAll() {
    const int count = m_listPages.GetItemCount();
    // Settled before the loop, which changes the checks it is counted from. With 3 of 5 rows
    // checked all 5 become checked; with 5 of 5 all are cleared.
    const bool allChecked = static_cast<int>(CheckedRows().size()) == count;
    for (int i = 0; i < count; ++i) {
        m_listPages.SetCheck(i, !allChecked);
    }
}

void CDlgPrintSelect::OnInvert() {
    for (int i = 0; i < m_listPages.GetItemCount(); ++i) {
        m_listPages.SetCheck(i, !m_listPages.GetCheck(i));
    }
}

void CDlgPrintSelect::OnCheckRange() {
    // The rows come in ascending order, so front and back are the ends of the range: with rows 2
    // and 6 checked, 2 to 6 become checked. With none checked the whole list is taken, and in an
    // empty list last is -1, so the loop does not run.
    const std::vector<int> rows = CheckedRows();
    const int first = rows.empty() ? 0 : rows.front();
    const int last = rows.empty() ? m_listPages.GetItemCount() - 1 : rows.back();
    for (int i = first; i <= last; ++i) {
        m_listPages.SetCheck(i, true);
    }
}

void CDlgPrintSelect::OnPrint() {
    auto* chosen = GetDlgItemAs<QAbstractButton>(IDC_PRINT_CHOSEN);
    auto* duplex = GetDlgItemAs<QAbstractButton>(IDC_PRINT_DUPLEX);
    // The mode is read from the button again here; if the button is missing, all pages are
    // printed.
    m_nPrintMode = chosen != nullptr && chosen->isChecked() ? 1 : 0;
    m_bDuplex = duplex != nullptr && duplex->isChecked() ? 1 : 0;
    const std::vector<int> rows = CheckedRows();
    if (m_nPrintMode == 1 && rows.empty()) {
        ui::MessageBox("至少要选中一页才能进行此操作！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    CReportView* view = m_app.m_pReportView;
    if (view == nullptr) {
        return;
    }
    // Neither button can start a second print or close the dialog while PrintPages runs. Both are
    // enabled again before the outcome is looked at, because the error path returns with the
    // dialog still open.
    EnableDlgItem(IDC_PRINT, false);
    EnableDlgItem(ui::IDCANCEL, false);
    const CReportView::PrintOutcome printed = view->PrintPages(m_nPrintMode, m_bDuplex != 0, rows);
    EnableDlgItem(IDC_PRINT, true);
    EnableDlgItem(ui::IDCANCEL, true);
    if (!printed.error.empty()) {
        TellFailure({kPrintFailed, printed.error, printed.file});
        return;
    }
    // Printed into a file: the clerk learns where it went, once it is there whole.
    if (printed.printed && !printed.file.empty()) {
        ui::MessageBox("打印完成，文件已保存到：\r\n" + printed.file, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    // Reached whenever no error was reported, whether or not a file was named.
    EndDialog(ui::IDOK);
}
