/*
 * Shows the installation folder and its options on the wizard's second page and takes the user's
 * choice back. The members are the state and the controls only a view of them, so UpdateData must
 * run with save before the members are read, as OnBrowse and the wizard's Install do.
 */
#include "setup/wizard/CDlgInstallPath.h"

#include "common/file/CFuncFile.h"
#include "setup/wizard/WizardTemplates.h"

#include <QAbstractButton>

CDlgInstallPath::CDlgInstallPath(std::string lastFolder, std::string proposedFolder, bool outlineWJ, QWidget* parent)
    : CWizardPage(IDD_DLG_INSTALL_PATH, parent),
      m_strFilePath(lastFolder.empty() ? std::move(proposedFolder) : std::move(lastFolder)), m_bOutlineWJ(outlineWJ) {
    RegisterSetupTemplates();
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
}

CDlgInstallPath::~CDlgInstallPath() = default;

bool CDlgInstallPath::OnInitDialog() {
    MakeHeading(IDC_PATH_TITLE);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    m_bVELMServer = false;
    // The box is hidden and starts unchecked, so m_bVELMServer reads back as false unless code
    // checks it.
    if (QWidget* server = GetDlgItem(IDC_VELM_SERVER)) {
        server->hide();
    }
    UpdateData(false);
    return true;
}

void CDlgInstallPath::UpdateData(bool save) {
    auto* outline = GetDlgItemAs<QAbstractButton>(IDC_OUTLINE_WJ);
    auto* server = GetDlgItemAs<QAbstractButton>(IDC_VELM_SERVER);
    if (save) {
        m_strFilePath = GetDlgItemText(IDC_FILE_PATH);
        m_bOutlineWJ = outline != nullptr && outline->isChecked();
        m_bVELMServer = server != nullptr && server->isChecked();
        return;
    }
    SetDlgItemText(IDC_FILE_PATH, m_strFilePath);
    if (outline != nullptr) {
        outline->setChecked(m_bOutlineWJ);
    }
    if (server != nullptr) {
        server->setChecked(m_bVELMServer);
    }
}

void CDlgInstallPath::OnBrowse() {
    // Saves typed text and ticked boxes first; otherwise the refresh at the end would overwrite
    // them with older values.
    UpdateData(true);
    std::string folder = m_strFilePath;
    if (!CFuncFile::BrowseForFolder(folder, this, "选择安装目录")) {
        return;
    }
    // Gives the chosen folder a closing slash, once: "/opt/velm" becomes "/opt/velm/", and
    // "/opt/velm/" stays.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    m_strFilePath = folder;
    UpdateData(false);
}
