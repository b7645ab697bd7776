#include "app/org/CDlgBatchAddPerson.h"

#include "app/org/CDlgImportResult.h"
#include "app/org/PersonTemplates.h"
#include "app/org/SheetFiles.h"
#include "app/org/TreeImport.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "org/persons/PersonImport.h"
#include "platform/office/XlsxReader.h"

namespace {

constexpr int kSheetPlace = 1135;
constexpr int kOpen = 1004;
constexpr double kRowHeight = 20;

} // namespace

CDlgBatchAddPerson::CDlgBatchAddPerson(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_BATCH_ADD, parent), m_app(app) {
    RegisterPersonTemplates();
    m_strCaption = "批量新增人员...";
}

CDlgBatchAddPerson::~CDlgBatchAddPerson() = default;

bool CDlgBatchAddPerson::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kOpen, &m_btnOpen);
    SubclassDlgItem(kSheetPlace, &m_grid);
    // The sheet stands where the template has a frame that takes no focus; the sheet itself takes keys
    // (typing, Ctrl+V), so the dialog's buttons do not receive them.
    m_grid.setFocusPolicy(Qt::StrongFocus);
    OnCommandId(kOpen, [this] { OnOpen(); });
    m_excel.Attach(std::make_shared<office::Workbook>());
    if (!PrepareSheet()) {
        ui::MessageBox(kCreateFailed, CVELMApp::kAppTitle, ui::MB_OK);
        EnableDlgItem(ui::IDOK, false);
        return false;
    }
    m_grid.Show(m_excel.Workbook(), persons::kImportSheetName);
    // Ready for a paste at the first cell below the titles.
    m_grid.setCurrentIndex(m_grid.model()->index(1, 0));
    m_grid.setFocus();
    return true;
}

bool CDlgBatchAddPerson::PrepareSheet() {
    const std::string sheet = persons::kImportSheetName;
    return m_excel.EnsureSheets({sheet}) && m_excel.SetTextFormat(sheet) && m_excel.SetRowHeight(sheet, kRowHeight) &&
           m_excel.WriteRange(sheet, 1, 1, {persons::ImportColumnTitles()});
}

bool CDlgBatchAddPerson::LoadWorkbook(const std::string& path) {
    office::Workbook read;
    if (!office::ReadXlsxFile(path, read).ok) {
        ui::MessageBox(kUnreadable, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    const office::Sheet* source = read.Find(persons::kImportSheetName);
    if (source == nullptr) {
        source = read.At(1);
    }
    office::Rows rows = source->Block(source->UsedRange());
    const std::string sheet = persons::kImportSheetName;
    office::Sheet* target = m_excel.Workbook()->Find(sheet);
    if (target == nullptr) {
        return false;
    }
    // The file's rows below its own title row; the titles are the sheet's.
    target->Clear();
    m_excel.WriteRange(sheet, 1, 1, {persons::ImportColumnTitles()});
    if (rows.size() > 1) {
        rows.erase(rows.begin());
        m_excel.WriteRange(sheet, 2, 1, rows);
    }
    m_grid.Reload();
    return true;
}

void CDlgBatchAddPerson::OnOpen() {
    const std::string path = sheetfiles::ChooseWorkbookToOpen(this);
    if (!path.empty()) {
        LoadWorkbook(path);
    }
}

void CDlgBatchAddPerson::OnOK() {
    if (ui::MessageBox(kConfirm, "确认", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        return;
    }
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    EnableDlgItem(ui::IDOK, false);
    EnableDlgItem(ui::IDCANCEL, false);
    office::Rows rows;
    m_excel.ReadCells(persons::kImportSheetName, rows);
    // The rows go through the program's own connection and into the tree, so the import runs on the UI
    // thread in slices, with the progress window kept alive between rows.
    LongWork work("正在导入，请稍候...", LongWork::Window::Progress);
    const persons::ImportOutcome outcome = work.InSlices([&](ui::WorkMonitor& monitor) {
        return ImportIntoTree(*m_app.m_pDataAccess, m_app.m_pDlgMenu, m_app.m_iAppType, rows,
                              [&monitor](int done, int total) {
                                  if (total > 0) {
                                      monitor.SetPos(static_cast<int>(static_cast<long long>(done) * 100 / total));
                                  }
                                  monitor.Tick();
                              });
    });
    EnableDlgItem(ui::IDOK, true);
    EnableDlgItem(ui::IDCANCEL, true);
    if (outcome.departments + outcome.persons > 0) {
        m_app.MarkHomePanelStale();
    }
    // Every import ends with what was added and what was not.
    CDlgImportResult result(outcome, this);
    result.DoModal();
    if (outcome.failed.empty()) {
        CSkinDialog::OnOK();
        return;
    }
    // The sheet keeps the refused rows only, for another try.
    const office::Rows retry = outcome.RetrySheet();
    if (office::Sheet* sheet = m_excel.Workbook()->Find(persons::kImportSheetName)) {
        sheet->Clear();
    }
    m_excel.WriteRange(persons::kImportSheetName, 1, 1, retry);
    m_grid.Reload();
}
