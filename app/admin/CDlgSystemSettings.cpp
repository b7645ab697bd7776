/*
 * Runs two small dialogs that edit values held by the application object. The first splits the bit
 * mask m_tagXTSZ.iJMXS into three check boxes and joins them again on OK. The second edits the
 * remark of the current archive; it changes memory only and raises the modified flag.
 */
#include "app/admin/CDlgSystemSettings.h"

#include "app/dialogs/StorableInput.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"

#include <QCheckBox>

namespace {

// Each value is a bit of its own, so the sum built in OnOK equals a bitwise OR and every
// combination stays distinct: basic and penalties without archives give 1 + 4 = 5.
constexpr int kBasic = 1;
constexpr int kArchives = 2;
constexpr int kPenalties = 4;

} // namespace

CDlgSystemSettings::CDlgSystemSettings(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_SYSTEM_SETTINGS, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "系统设置...";
}

CDlgSystemSettings::~CDlgSystemSettings() = default;

bool CDlgSystemSettings::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    const int mask = m_app.m_tagXTSZ.iJMXS;
    m_bBasic = (mask & kBasic) != 0;
    m_bArchives = (mask & kArchives) != 0;
    m_bPenalties = (mask & kPenalties) != 0;
    for (const auto& [id, on] : {std::pair{IDC_SHOW_BASIC, m_bBasic}, std::pair{IDC_SHOW_ARCHIVES, m_bArchives},
                                 std::pair{IDC_SHOW_PENALTIES, m_bPenalties}}) {
        if (auto* box = GetDlgItemAs<QCheckBox>(id)) {
            box->setChecked(on);
        }
    }
    return true;
}

void CDlgSystemSettings::OnOK() {
    const auto checked = [this](int id) {
        // A check box that the dialog does not have counts as unticked.
        const auto* box = GetDlgItemAs<QCheckBox>(id);
        return box != nullptr && box->isChecked();
    };
    m_bBasic = checked(IDC_SHOW_BASIC);
    m_bArchives = checked(IDC_SHOW_ARCHIVES);
    m_bPenalties = checked(IDC_SHOW_PENALTIES);
    const int mask = (m_bBasic ? kBasic : 0) + (m_bArchives ? kArchives : 0) + (m_bPenalties ? kPenalties : 0);
    // The setting is written before the mask in memory changes, so a failed write leaves the old
    // mask in use and the dialog open.
    if (!m_app.SettingsWritten(m_app.WriteProfileInt(shell::kSettings, shell::kArchivePageBits, mask))) {
        return;
    }
    m_app.m_tagXTSZ.iJMXS = mask;
    EndDialog(ui::IDOK);
}

CDlgArchiveRemark::CDlgArchiveRemark(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_ARCHIVE_REMARK, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "修改档案备注...";
    OnCommandId(IDC_SAVE_REMARK, [this] { OnSave(); });
}

CDlgArchiveRemark::~CDlgArchiveRemark() = default;

bool CDlgArchiveRemark::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(IDC_SAVE_REMARK, &m_btnSave);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    m_strRemark = m_app.m_curArchive.m_strBZ;
    SetDlgItemText(IDC_REMARK, m_strRemark);
    return true;
}

void CDlgArchiveRemark::OnSave() {
    // The check comes before anything is copied, so a refused remark leaves the archive and its
    // modified flag untouched.
    if (!CheckStorableInput(*this, {{IDC_REMARK, "档案备注"}})) {
        return;
    }
    m_strRemark = GetDlgItemText(IDC_REMARK);
    m_app.m_curArchive.m_strBZ = m_strRemark;
    m_app.m_bArchiveModified = 1;
    EndDialog(ui::IDOK);
}
