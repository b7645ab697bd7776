/*
 * Lets the user pick one data file, then copies the database into it or refills the database from
 * it while the dialog shows the progress. The shared base keeps the chosen path and the controls,
 * and its timer turns the path into the state of the run button. Each derived dialog binds its own
 * browse and run commands and hands the copying to the admin functions, together with the progress
 * bar and the three buttons.
 */
#include "app/admin/CDlgDataFile.h"

#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "app/admin/AdminTree.h"
#include "app/admin/DataDialogSupport.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/dialogs/FailureTeller.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "platform/ui/core/MessageBox.h"

CDlgDataFile::CDlgDataFile(int templateId, CVELMApp& app, QWidget* parent)
    : CSkinDialog(templateId, parent), m_app(app) {
    RegisterDataDialogTemplates();
}

CDlgDataFile::~CDlgDataFile() = default;

bool CDlgDataFile::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_PROGRESS, &m_progress);
    SubclassDlgItem(IDC_RUN, &m_btnRun);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SetTimer(kTimerId, kTimerPeriodMs);
    return true;
}

// Polling keeps the run button in step with m_strPath: Browse only stores a path, and the button
// follows at the next tick.
void CDlgDataFile::OnTimer(int id) {
    if (id == kTimerId) {
        EnableDlgItem(IDC_RUN, !m_strPath.empty());
    }
}

// A cancelled choice yields no value and leaves the earlier path and its text as they were.
void CDlgDataFile::Browse(bool save, const std::string& title) {
    if (const std::optional<std::string> path = admin::ChooseDataFile(this, save, title, kFilter, kExtension)) {
        m_strPath = *path;
        SetDlgItemText(IDC_FILE_PATH, m_strPath);
    }
}

CDlgBackup::CDlgBackup(CVELMApp& app, QWidget* parent) : CDlgDataFile(IDD_DLG_BACKUP, app, parent) {
    m_strCaption = "数据备份";
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_RUN, [this] { OnBackup(); });
}

void CDlgBackup::OnBrowse() {
    Browse(true, "请选择数据备份文件保存路径");
}

void CDlgBackup::OnBackup() {
    admin::DataFileWriter file(m_strPath);
    // The empty braces pass no ids, so nothing narrows the export; CDlgReportExport gives the same
    // function the ids of the checked nodes.
    const admin::DataFileWork made = admin::RunDataFileWork(
        "正在备份数据，请稍候...", m_app.m_adoDatabase, m_progress, {&m_btnRun, &m_btnBrowse, &m_btnCancel}, file,
        [&](const admin::ProgressCallback& p) { return admin::ExportDataFile(m_app.m_adoDatabase, file, {}, p, ""); });
    // A file that was not created leaves the dialog open for another path; the later outcomes go
    // on to EndDialog.
    if (!made.created) {
        TellFailure({"生成备份文件失败！", made.error, m_strPath});
        return;
    }
    const std::string& error = made.error;
    if (!error.empty()) {
        TellFailure({"备份数据失败！", error, m_strPath});
    } else {
        ui::MessageBox("备份数据成功！", "提示", ui::MB_ICONINFORMATION);
    }
    EndDialog(ui::IDOK);
}

CDlgRestore::CDlgRestore(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : CDlgDataFile(IDD_DLG_RESTORE, app, parent), m_windows(windows) {
    m_strCaption = "数据还原";
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_RUN, [this] { OnRestore(); });
}

void CDlgRestore::OnBrowse() {
    Browse(false, "请选择数据备份文件");
}

void CDlgRestore::OnRestore() {
    // No is the default button, so a stray Enter does not empty the tables.
    if (ui::MessageBox("确认是否对数据进行还原，该操作会把目前库里最新的数据全部清空，是否继续？", "请确认",
                       ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) != ui::IDYES) {
        return;
    }
    const std::string error = admin::RunDataWork(
        "正在还原数据，请稍候...", m_app.m_adoDatabase, m_progress, {&m_btnRun, &m_btnBrowse, &m_btnCancel},
        [&](const admin::ProgressCallback& p) {
            return admin::ImportDataFile(m_app.m_adoDatabase, admin::ImportMode::Restore, m_strPath, "", nullptr, p);
        });
    if (!error.empty()) {
        TellFailure({"备份还原失败！", error});
        return;
    }
    // The tree was built from the rows just replaced, so it is rebuilt before success is told; a
    // failed import returns above without this step.
    admin::RebuildTreeAfterImport(m_windows);
    ui::MessageBox("备份还原成功！", "提示", ui::MB_ICONINFORMATION);
    EndDialog(ui::IDOK);
}
