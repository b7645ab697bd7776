#include "app/org/CDlgBatchAddPerson.h"

#include "app/org/CDlgImportResult.h"
#include "app/org/PersonTemplates.h"
#include "app/org/SheetFiles.h"
#include "app/org/TreeImport.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "org/persons/PersonImport.h"

#include <optional>
#include <set>

namespace {

constexpr int kSheetPlace = 1135;
constexpr int kOpen = 1004;
constexpr double kRowHeight = 20;
static_assert(persons::kTitleSearchRows == 20, "kNoTitles names the rows searched");

} // namespace

CDlgBatchAddPerson::CDlgBatchAddPerson(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_BATCH_ADD, parent), m_app(app), m_windows(windows) {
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
    office::Sheet* target = m_excel.Workbook()->Find(persons::kImportSheetName);
    if (target == nullptr) {
        return false;
    }
    struct Loaded {
        persons::ImportWorkbook workbook;
        office::Sheet sheet;
    };
    office::Sheet prepared(target->Name());
    prepared.SetNumberFormat(target->NumberFormat());
    prepared.SetRowHeight(target->RowHeight());
    // A workbook of tens of thousands of rows takes seconds to read: the reading and the placing of its
    // rows run on a worker while the wait window shows; only the finished sheet is taken in here.
    LongWork work("正在读取工作簿，请稍候...");
    work.Disable(&m_btnOpen).Disable(&m_btnOK).Disable(&m_btnClose);
    Loaded loaded = work.OnWorker([&](ui::WorkMonitor& monitor) {
        Loaded l;
        l.workbook = m_readWorkbook(path, [&monitor] { monitor.Tick(); });
        if (std::optional<persons::PlacedRows>& placed = l.workbook.placed) {
            l.sheet = std::move(prepared);
            for (std::size_t r = 0; r < placed->rows.size(); ++r) {
                office::Row& row = placed->rows[r];
                l.sheet.SetRow(static_cast<int>(r) + 1, std::move(row));
            }
            for (const auto& [cell, flaw] : placed->flaws) {
                l.sheet.SetFlaw(cell.first, cell.second, flaw);
            }
            // A 部门 merged across its row stays so in the sheet, for the import to know it.
            for (const int row : placed->mergedAcross) {
                l.sheet.AddMerge({row, 1, 1, static_cast<int>(persons::ImportColumnTitles().size())});
            }
        }
        return l;
    });
    const persons::ImportWorkbook& workbook = loaded.workbook;
    if (!workbook.read.ok) {
        ui::MessageBox(std::string(kUnreadable) + "\n" + workbook.read.cause, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    if (!workbook.placed) {
        ui::MessageBox(std::string(kUnreadable) + "\n" + (workbook.sheetCount > 1 ? kNoTitlesOnAnySheet : kNoTitles),
                       "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    *target = std::move(loaded.sheet);
    m_excel.Workbook()->Touch();
    m_grid.Reload();
    // The sheet read and those passed over, the title rows, the columns and rows left out or read though
    // hidden: the clerk is told.
    if (const std::string note = workbook.Note(); !note.empty()) {
        ui::MessageBox(note, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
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
    office::Rows rows;
    // A sheet whose cells cannot be taken (none, or more than a block may hold) is not imported as empty.
    if (!m_excel.ReadCells(persons::kImportSheetName, rows)) {
        ui::MessageBox(kUnreadable, "提示", ui::MB_ICONERROR);
        return;
    }
    EnableDlgItem(ui::IDOK, false);
    EnableDlgItem(ui::IDCANCEL, false);
    // The titles stand in row 1 from column 1 on, so the rows read are the sheet's rows by their place.
    const office::Sheet* sheet = m_excel.Workbook()->Find(persons::kImportSheetName);
    const office::CellFlaws flaws = sheet != nullptr ? sheet->Flaws() : office::CellFlaws();
    std::set<int> mergedAcross;
    for (const office::CellRange& merged : sheet != nullptr ? sheet->Merges() : std::vector<office::CellRange>()) {
        if (merged.firstColumn == 1 && merged.columnCount > 1) {
            mergedAcross.insert(merged.firstRow);
        }
    }
    // Persons there already are imported again only when the clerk says so; the question leans to no.
    const AskRepeats askRepeats = [](const persons::RepeatedPersons& found) {
        return ui::MessageBox(found.Question(), "确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) ==
               ui::IDYES;
    };
    // The progress window follows the rows as they are stored (on a worker) and stays while their nodes are
    // placed in the tree (on the window thread, node by node).
    LongWork work("正在导入，请稍候...", LongWork::Window::Progress);
    const persons::ImportOutcome outcome = work.InSlices([&](ui::WorkMonitor& monitor) {
        return ImportIntoTree(
            *m_app.m_pDataAccess, m_windows.TreePanel(), m_app.m_iAppType, rows,
            [&monitor](int done, int total) {
                if (total > 0) {
                    monitor.SetPos(static_cast<int>(static_cast<long long>(done) * 100 / total));
                }
                monitor.Tick();
            },
            flaws, mergedAcross, askRepeats);
    });
    EnableDlgItem(ui::IDOK, true);
    EnableDlgItem(ui::IDCANCEL, true);
    if (outcome.departments + outcome.persons > 0) {
        m_app.MarkHomePanelStale();
    }
    // Every import ends with what was added and what was not, and with what the statistics will not count.
    CDlgImportResult result(outcome, this);
    result.DoModal();
    if (!outcome.uncounted.empty()) {
        ui::MessageBox(outcome.UncountedText(), "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    if (!outcome.error.empty()) {
        return; // nothing was taken: the sheet stays as it is for another try
    }
    if (!outcome.AnyToTryAgain()) {
        CSkinDialog::OnOK();
        return;
    }
    // The sheet keeps the refused rows only, for another try.
    const office::Rows retry = outcome.RetrySheet();
    office::Sheet* kept = m_excel.Workbook()->Find(persons::kImportSheetName);
    if (kept != nullptr) {
        kept->Clear();
    }
    // The rows start with the titles, so only a sheet that is gone refuses them, and then nothing is shown.
    (void)m_excel.WriteRange(persons::kImportSheetName, 1, 1, retry);
    if (kept != nullptr) {
        for (const auto& [cell, flaw] : outcome.RetryFlaws()) {
            kept->SetFlaw(cell.first, cell.second, flaw);
        }
    }
    m_grid.Reload();
}
