/*
 * Lets the user edit the automatic warning rules and keeps three things in step: the stored
 * profile values, the warning levels in the database and the application's m_tagYJCS. OnSave reads
 * the controls into a fresh settings object, writes the profile, recomputes the levels if the
 * rules changed, and only then replaces m_tagYJCS and closes. Until that last step m_tagYJCS still
 * holds the old rules, which is what a failed save writes back.
 */
#include "app/org/CDlgAutoWarning.h"

#include "app/dialogs/FailureTeller.h"
#include "app/org/PersonTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "org/warnings/AutoWarningRules.h"

#include <QCheckBox>

namespace {

constexpr int kSave = 1031;
// The levels of every archive follow the rules: on a worker, the window shown when it takes a while.
constexpr const char* kSaving = "正在保存，请稍候...";
constexpr std::chrono::milliseconds kSavingWindowDelay{300};
constexpr int kYears = 1148;
constexpr int kCount = 1150;
// Check boxes and the rule bits they stand for.
constexpr std::pair<int, int> kRuleBoxes[] = {
    {1147, warnings::kKindSamePost},
    {1149, warnings::kKindPetitions},
    {1152, warnings::kKindAccountability},
    {1151, warnings::kKindSanction},
};

} // namespace

CDlgAutoWarning::CDlgAutoWarning(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_AUTO_WARNING, parent), m_app(app) {
    RegisterPersonTemplates();
    m_strCaption = "自动预警设置...";
}

CDlgAutoWarning::~CDlgAutoWarning() = default;

bool CDlgAutoWarning::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(kSave, &m_btnSave);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    // A snapshot for the two number fields: it fills them now and restores them when the user
    // types something that is not a number.
    m_opened = m_app.m_tagYJCS;
    for (const auto& [id, bit] : kRuleBoxes) {
        if (auto* box = GetDlgItemAs<QCheckBox>(id)) {
            box->setChecked(m_app.IsWarningKindOn(bit));
        }
    }
    SetDlgItemInt(kYears, m_opened.iGZLX);
    SetDlgItemInt(kCount, m_opened.iQBCS);
    OnCommandId(kSave, [this] { OnSave(); });
    return true;
}

// On bad input the user is told, the field gets its opening value back and the focus, and value is
// left untouched.
bool CDlgAutoWarning::ReadNumber(int id, int opened, int& value) {
    const std::optional<int> number = warnings::ParseWholeNumber(GetDlgItemText(id));
    if (!number) {
        ui::MessageBox(kNotAWholeNumber, CVELMApp::kAppTitle, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        SetDlgItemInt(id, opened);
        if (QWidget* w = GetDlgItem(id)) {
            w->setFocus();
        }
        return false;
    }
    value = *number;
    return true;
}

void CDlgAutoWarning::OnSave() {
    WarningSettings wanted;
    // The || stops at the first bad field, so the user gets one message at a time and the focus
    // stays on that field.
    if (!ReadNumber(kYears, m_opened.iGZLX, wanted.iGZLX) || !ReadNumber(kCount, m_opened.iQBCS, wanted.iQBCS)) {
        return;
    }
    // The mask is built from zero, so a bit without a box in kRuleBoxes is not carried over from
    // the old rules. With only the boxes 1147 and 1149 checked it is kKindSamePost |
    // kKindPetitions.
    wanted.YJCS = 0;
    for (const auto& [id, bit] : kRuleBoxes) {
        const auto* box = GetDlgItemAs<QCheckBox>(id);
        if (box != nullptr && box->isChecked()) {
            wanted.YJCS |= bit;
        }
    }
    // The && stops at the first failed write, which can leave the first key new and the others
    // old; that is why the failure path below stores all three old values again.
    const auto store = [this](const WarningSettings& rules) {
        return m_app.WriteProfileInt("Settings", "m_tagYJCS.YJCS", rules.YJCS) &&
               m_app.WriteProfileInt("Settings", "m_tagYJCS.iGZLX", rules.iGZLX) &&
               m_app.WriteProfileInt("Settings", "m_tagYJCS.iQBCS", rules.iQBCS);
    };
    // The rules are kept first: levels that followed rules the next start would not know are never left behind.
    if (!m_app.SettingsWritten(store(wanted))) {
        store(m_app.m_tagYJCS);
        return;
    }
    // Unchanged rules skip the database work, and the dialog then closes even without a data
    // access.
    if (warnings::SettingsDiffer(wanted, m_app.m_tagYJCS)) {
        const auto levels = [&wanted](ui::WorkMonitor& monitor, CDataAccess& lent) {
            return warnings::StoreAutoWarningLevels(lent, wanted, monitor);
        };
        // A missing data access counts as a failed update, and the test must come first because
        // the call dereferences the pointer.
        if (m_app.m_pDataAccess == nullptr ||
            !RunBehindWindow(*m_app.m_pDataAccess, kSaving, levels, kSavingWindowDelay)) {
            // The levels could not follow the rules: the rules stay as they were.
            store(m_app.m_tagYJCS);
            TellFailure({"自动预警设置保存失败！",
                         m_app.m_pDataAccess != nullptr ? m_app.m_pDataAccess->m_strError : std::string()});
            return;
        }
    }
    // Reached only when the profile is written and any needed level update has succeeded;
    // assigning earlier would destroy the values that the failure paths restore.
    m_app.m_tagYJCS = wanted;
    EndDialog(ui::IDOK);
}
