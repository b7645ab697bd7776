/*
 * Asks for a target path and an optional password, then exports the selected person from the local
 * database into one file. The controls are not bound to the members, so ReadControls copies the
 * box and the password over before either command uses them. A timer ties the generate button to
 * the path, and OnGenerate relies on that instead of testing for an empty path.
 */
#include "app/archive/CDlgMakeOffline.h"
#include "app/dialogs/FailureTeller.h"

#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "app/admin/DataDialogSupport.h"
#include "app/archive/ArchiveFileTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>

namespace {

constexpr const char* kFilter = "rivoviravo (*.vdq)|*.vdq;|";
constexpr const char* kExtension = ".vdq";

} // namespace

CDlgMakeOffline::CDlgMakeOffline(CVELMApp& app, WindowServices& windows, QWidget* parent)
    : CSkinDialog(IDD_DLG_MAKE_OFFLINE, parent), m_app(app), m_windows(windows) {
    RegisterArchiveFileTemplates();
    m_strCaption = "生成离线电子档案...";
    OnCommandId(IDC_OFFLINE_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_GENERATE, [this] { OnGenerate(); });
}

CDlgMakeOffline::~CDlgMakeOffline() = default;

bool CDlgMakeOffline::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_GENERATE, &m_btnGenerate);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_OFFLINE_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_ARCHIVE_PROGRESS, &m_progress);
    m_strPassword = m_app.m_strLoginPassword;
    SetDlgItemText(IDC_OFFLINE_FILE_PASSWORD, m_strPassword);
    if (auto* box = GetDlgItemAs<QCheckBox>(IDC_NEEDS_PASSWORD)) {
        box->setChecked(m_bNeedsPassword);
    }
    // The button therefore follows a newly chosen path within about 100 ms.
    SetTimer(kTimerId, kTimerPeriodMs);
    return true;
}

void CDlgMakeOffline::OnTimer(int id) {
    if (id == kTimerId) {
        EnableDlgItem(IDC_GENERATE, !m_strPath.empty());
    }
}

void CDlgMakeOffline::ReadControls() {
    const auto* box = GetDlgItemAs<QCheckBox>(IDC_NEEDS_PASSWORD);
    m_bNeedsPassword = box != nullptr && box->isChecked();
    m_strPassword = GetDlgItemText(IDC_OFFLINE_FILE_PASSWORD);
}

void CDlgMakeOffline::OnBrowse() {
    ReadControls();
    // A cancelled choice gives no path and leaves the earlier one in place.
    if (const std::optional<std::string> path = admin::ChooseDataFile(this, true, "", kFilter, "")) {
        // A file name that holds ".vdq" anywhere is taken as it stands; the folders do not count.
        const std::size_t slash = path->find_last_of('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        // For "/out.vdq/li" the last slash is at 8 and the search starts at 9, finds nothing and
        // gives "/out.vdq/li.vdq". A name such as "li.vdq.bak" is left alone.
        m_strPath = path->find(kExtension, nameStart) == std::string::npos ? *path + kExtension : *path;
        SetDlgItemText(IDC_OFFLINE_PATH, m_strPath);
    }
}

void CDlgMakeOffline::OnGenerate() {
    ReadControls();
    const OrgNode* person = m_windows.SelectedNode();
    if (person == nullptr || !person->IsPerson()) {
        ui::MessageBox("请先选择人员！", "提示", ui::MB_ICONWARNING);
        return;
    }
    // An empty password means an unprotected file to the export, so a ticked box with no password
    // is refused.
    if (m_bNeedsPassword && m_strPassword.empty()) {
        ui::MessageBox("请输入密码！", "提示", ui::MB_ICONWARNING);
        return;
    }
    admin::DataFileWriter file(m_strPath);
    // The edit holds the login password from the start, so its text must be dropped when the box
    // is not ticked.
    const std::string password = m_bNeedsPassword ? m_strPassword : std::string();
    const std::string id = person->ID;
    const admin::DataFileWork made = admin::RunDataFileWork(
        "正在生成离线电子档案，请稍候...", m_app.m_adoDatabase, m_progress,
        {&m_btnGenerate, &m_btnBrowse, &m_btnCancel}, file, [&](const admin::ProgressCallback& progress) {
            return admin::ExportDataFile(m_app.m_adoDatabase, file, {id}, progress, password);
        });
    // The file could not be created: the dialog stays open so that another path can be chosen.
    if (!made.created) {
        TellFailure({"生成离线电子档案文件失败！", made.error, m_strPath});
        return;
    }
    // From here on the file had been created; success and a failed export both close the dialog.
    const std::string& error = made.error;
    if (error.empty()) {
        ui::MessageBox("离线电子档案生成成功！", "提示", ui::MB_ICONINFORMATION);
    } else {
        TellFailure({"离线电子档案生成失败！", error, m_strPath, "人员：" + person->MC});
    }
    EndDialog(ui::IDOK);
}

int RunMakeOffline(CVELMApp& app, WindowServices& windows, QWidget* parent) {
    if (app.m_bSocketMode != 0) {
        return ui::IDCANCEL;
    }
    CDlgMakeOffline dialog(app, windows, parent);
    return dialog.DoModal();
}
