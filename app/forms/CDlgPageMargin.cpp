/*
 * Shows the four margins held in the application's m_tagPageInfo and takes over the edited ones on
 * OK. OnOK checks the fields, writes the settings and only then changes m_tagPageInfo, so a
 * refusal at either step leaves the margins in use as they were. The defaults button changes the
 * edit fields alone; its values count only once OK is pressed.
 */
#include "app/forms/CDlgPageMargin.h"

#include "app/forms/FormDialogTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "forms/hooks/ArchiveSession.h"

#include <QWidget>

CDlgPageMargin::CDlgPageMargin(QWidget* parent) : CDlgPageMargin(theApp, parent) {}

CDlgPageMargin::CDlgPageMargin(CVELMApp& app, QWidget* parent) : CSkinDialog(IDD_DLG_PAGE_MARGIN, parent), m_app(app) {
    RegisterFormDialogTemplates();
    m_strCaption = "打印设置...";
    OnCommandId(IDC_MARGIN_DEFAULTS, [this] { OnDefaults(); });
}

CDlgPageMargin::~CDlgPageMargin() = default;

bool CDlgPageMargin::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(IDC_MARGIN_DEFAULTS, &m_btnDefaults);
    const PageInfo& p = m_app.m_tagPageInfo;
    ShowMargins(p.iTopMargin2, p.iRightMargin2, p.iLeftMargin2, p.iBottomMargin2);
    return true;
}

void CDlgPageMargin::ShowMargins(int top, int right, int left, int bottom) {
    SetDlgItemInt(IDC_MARGIN_TOP, top);
    SetDlgItemInt(IDC_MARGIN_RIGHT, right);
    SetDlgItemInt(IDC_MARGIN_LEFT, left);
    SetDlgItemInt(IDC_MARGIN_BOTTOM, bottom);
}

void CDlgPageMargin::OnDefaults() {
    const forms::PageMargins defaults;
    ShowMargins(defaults.top, defaults.right, defaults.left, defaults.bottom);
}

void CDlgPageMargin::OnOK() {
    // The two arrays run in parallel: ids[i] is read into *fields[i], so both must keep the same
    // order.
    int* const fields[] = {&m_nTop, &m_nRight, &m_nLeft, &m_nBottom};
    const int ids[] = {IDC_MARGIN_TOP, IDC_MARGIN_RIGHT, IDC_MARGIN_LEFT, IDC_MARGIN_BOTTOM};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        bool ok = false;
        const int value = GetDlgItemInt(ids[i], &ok);
        // Both ends are allowed: 0 and 100 pass, -1 and 101 are refused. The return below skips
        // the base OnOK, and nothing has been written to the settings yet.
        if (!ok || value < 0 || value > kMaxMargin) {
            ui::MessageBox("请输入0到100之间的整数！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
            if (QWidget* edit = GetDlgItem(ids[i])) {
                edit->setFocus();
            }
            return;
        }
        *fields[i] = value;
    }
    // The && chain stops at the first write that fails, so the result is true only when all four
    // margins were written.
    const bool written = m_app.WriteProfileInt(shell::kSettings, shell::kLeftMargin, m_nLeft) &&
                         m_app.WriteProfileInt(shell::kSettings, shell::kRightMargin, m_nRight) &&
                         m_app.WriteProfileInt(shell::kSettings, shell::kTopMargin, m_nTop) &&
                         m_app.WriteProfileInt(shell::kSettings, shell::kBottomMargin, m_nBottom);
    if (!m_app.SettingsWritten(written)) {
        return;
    }
    PageInfo& p = m_app.m_tagPageInfo;
    p.iLeftMargin2 = m_nLeft;
    p.iTopMargin2 = m_nTop;
    p.iRightMargin2 = m_nRight;
    p.iBottomMargin2 = m_nBottom;
    CSkinDialog::OnOK();
}
