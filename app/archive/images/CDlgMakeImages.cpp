/*
 * Lets the user mark pages of the source and writes them to one chosen image file. Initialisation
 * inserts one list row per page in page order, so a checked row's index doubles as the page index
 * handed to the export. Browsing sets the path and the format together, and a timer turns a
 * non-empty path into an enabled make button. The export runs in slices with that timer stopped;
 * success ends the dialog, failure restores the controls for another try.
 */
#include "app/archive/images/CDlgMakeImages.h"

#include "app/archive/images/ImageTemplates.h"
#include "app/work/LongWork.h"
#include "platform/ui/FileDialog.h"

#include <QProgressBar>

namespace {

constexpr const char* kWorking = "正在进行处理...";
// A few pages are drawn at once: the wait window shows only when the run takes longer.
constexpr std::chrono::milliseconds kWindowDelay{200};

// Paired by position with m_buttons when the dialog is initialised, so the count here must not
// exceed the size of that array.
constexpr std::array<int, 6> kSkinnedButtons = {CDlgMakeImages::IDC_CHECK_ALL, CDlgMakeImages::IDC_INVERT,
                                                CDlgMakeImages::IDC_CHECK_RUN, CDlgMakeImages::IDC_BROWSE,
                                                CDlgMakeImages::IDC_MAKE,      ui::IDCANCEL};

} // namespace

CDlgMakeImages::CDlgMakeImages(forms::PageExportSource& source, QWidget* parent)
    : CSkinDialog(IDD_DLG_MAKE_IMAGES, parent), m_source(source) {
    RegisterImageTemplates();
    m_strCaption = "生成图象...";
}

CDlgMakeImages::~CDlgMakeImages() = default;

bool CDlgMakeImages::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    for (std::size_t i = 0; i < kSkinnedButtons.size(); ++i) {
        SubclassDlgItem(kSkinnedButtons[i], &m_buttons[i]);
    }
    SubclassDlgItem(IDC_PAGES, &m_list);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, "序号", ui::LVCFMT_CENTER, 40);
    m_list.InsertColumn(1, "页数", ui::LVCFMT_CENTER, 60);
    m_list.InsertColumn(2, "档案表", ui::LVCFMT_LEFT, 260);
    m_list.InitCheckHeader();
    m_list.DeleteAllItems();
    for (int i = 0; i < m_source.PageCount(); ++i) {
        const int row = m_list.InsertItem(i, std::to_string(i + 1));
        m_list.SetItemText(row, 1, "第 " + std::to_string(i + 1) + " 页");
        m_list.SetItemText(row, 2, "");
    }
    OnCommandId(IDC_CHECK_ALL, [this] { OnCheckAll(); });
    OnCommandId(IDC_INVERT, [this] { OnInvertChecks(); });
    OnCommandId(IDC_CHECK_RUN, [this] { OnCheckRun(); });
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_MAKE, [this] { OnMakeImages(); });
    // Runs once the rows exist: as soon as one row is unchecked, this checks the whole list.
    OnCheckAll();
    SetTimer(kTimerEnable, 100);
    return true;
}

std::vector<int> CDlgMakeImages::CheckedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetCheck(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

// Works as a toggle: with 4 of 5 rows checked it checks the fifth, with 5 of 5 it clears them. An
// empty list compares 0 with 0 and the loop does nothing.
void CDlgMakeImages::OnCheckAll() {
    const bool all = static_cast<int>(CheckedRows().size()) == m_list.GetItemCount();
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        m_list.SetCheck(i, !all);
    }
}

void CDlgMakeImages::OnInvertChecks() {
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        m_list.SetCheck(i, !m_list.GetCheck(i));
    }
}

// Fills the gap between the first and the last checked row: rows 2 and 5 checked gives 2, 3, 4 and
// 5. With nothing checked the run is the whole list; with no rows last is -1 and the loop is
// skipped.
void CDlgMakeImages::OnCheckRun() {
    const std::vector<int> checked = CheckedRows();
    const int first = checked.empty() ? 0 : checked.front();
    const int last = checked.empty() ? m_list.GetItemCount() - 1 : checked.back();
    for (int i = first; i <= last; ++i) {
        m_list.SetCheck(i, true);
    }
}

void CDlgMakeImages::OnBrowse() {
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = kFilter;
    auto choice = ui::RunFileDialog(request, this);
    if (!choice || choice->path.empty()) {
        return;
    }
    std::string path = choice->path;
    // The filter index counts from 1, so 2 is the bitmap entry of kFilter. A path "scan" then
    // becomes "scan.bmp"; under the JPEG entry it becomes "scan.jpg".
    const bool bitmap = choice->filterIndex == 2;
    const char* extension = bitmap ? ".bmp" : ".jpg";
    if (path.find(extension) == std::string::npos) {
        path += extension;
    }
    m_format = bitmap ? forms::PageImageFormat::Bitmap : forms::PageImageFormat::Jpeg;
    m_strPath = path;
    SetDlgItemText(IDC_PATH, m_strPath);
}

void CDlgMakeImages::OnTimer(int id) {
    if (id == kTimerEnable) {
        EnableDlgItem(IDC_MAKE, !m_strPath.empty());
    }
}

void CDlgMakeImages::OnMakeImages() {
    const std::vector<int> indexes = CheckedRows();
    if (indexes.empty()) {
        ui::MessageBox("至少要选中一页才能进行此操作！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // A tick during the export would see a non-empty path and enable the make button again, so the
    // timer stops before the buttons are disabled.
    KillTimer(kTimerEnable);
    EnableDlgItem(IDC_MAKE, false);
    EnableDlgItem(ui::IDCANCEL, false);
    QProgressBar* bar = GetDlgItemAs<QProgressBar>(IDC_PROGRESS);
    LongWork work(kWorking);
    work.ShowAfter(kWindowDelay);
    const std::string reason = work.InSlices([&](ui::WorkMonitor& monitor) {
        forms::PageExportProgress progress;
        progress.setRange = [bar](int maximum) {
            if (bar) {
                bar->setRange(0, maximum);
            }
        };
        progress.setPos = [bar, &monitor](int position) {
            if (bar) {
                bar->setValue(position);
            }
            // Each reported position also ticks the monitor, whether or not the progress bar was
            // found.
            monitor.Tick();
        };
        return m_source.ExportPagesToImage(LongWork::Runner(), progress, m_strPath, indexes, m_format);
    });
    // The export answers with a reason for failure; an empty string means success.
    if (reason.empty()) {
        ui::MessageBox("廉政档案生成图象成功！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        EndDialog(ui::IDOK);
        return;
    }
    ui::MessageBox("廉政档案生成图象失败！\n" + reason, "提示", ui::MB_OK | ui::MB_ICONERROR);
    EnableDlgItem(ui::IDCANCEL, true);
    EnableDlgItem(IDC_MAKE, true);
    SetTimer(kTimerEnable, 100);
}
