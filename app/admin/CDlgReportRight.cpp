/*
 * Fills a check list with the templates of the application's catalogue and turns the ticks back
 * into report rights. OnInitDialog lists the main-volume templates first and the forms after them,
 * with each id in a zero-width column, so that OnOK can rebuild pairs of id and tick from the rows
 * alone. The rights are stored behind a wait window, and the catalogue is loaded again before the
 * dialog closes.
 */
#include "app/admin/CDlgReportRight.h"
#include "app/dialogs/FailureTeller.h"

#include "admin/ReportRights.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "platform/ui/core/MessageBox.h"

namespace {

enum Column { kCheck, kName, kId };
// A report flag equal to this text ticks the row; any other text, an empty one included, leaves it
// unticked.
constexpr const char* kAllowed = "0";

} // namespace

CDlgReportRight::CDlgReportRight(CVELMApp& app, QWidget* parent)
    : CSkinDialog(IDD_DLG_REPORT_RIGHT, parent), m_app(app) {
    RegisterDataDialogTemplates();
    m_strCaption = "上报档案权限设置";
}

CDlgReportRight::~CDlgReportRight() = default;

bool CDlgReportRight::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_TEMPLATE_LIST, &m_list);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES |
                            ui::LVS_EX_FULLROWSELECT);
    m_list.InitCheckHeader();
    m_list.InsertColumn(kCheck, "", ui::LVCFMT_CENTER, 25);
    m_list.InsertColumn(kName, "文件名", ui::LVCFMT_LEFT, 360);
    m_list.InsertColumn(kId, "ID", ui::LVCFMT_CENTER, 0);
    if (!m_app.LoadTemplateCatalog(false)) {
        // No rights are stored over a list that could not be read.
        EnableDlgItem(ui::IDOK, false);
        TellFailure({CVELMApp::kCatalogueUnread, m_app.DatabaseError()});
    }
    for (const auto* list : {&m_app.m_templateCatalog.m_arrMainVolume, &m_app.m_templateCatalog.m_arrForms}) {
        for (const TemplateEntry& entry : *list) {
            const int row = m_list.InsertItem(m_list.GetItemCount(), "");
            m_list.SetItemText(row, kName, entry.strName);
            m_list.SetItemText(row, kId, entry.strId);
            m_list.SetCheck(row, entry.strReportFlag == kAllowed);
        }
    }
    return true;
}

void CDlgReportRight::OnOK() {
    // Copied out of the list first, so that the store function works on plain values and needs no
    // control.
    std::vector<std::pair<std::string, bool>> templates;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        templates.emplace_back(m_list.GetItemText(row, kId), m_list.GetCheck(row));
    }
    if (m_app.m_pDataAccess == nullptr) {
        return;
    }
    const auto store = [&templates](ui::WorkMonitor&, CDataAccess& lent) {
        return admin::StoreReportRights(lent, templates);
    };
    // A failed store leaves the dialog open with its ticks, so the user can press OK again.
    if (!RunBehindWindow(*m_app.m_pDataAccess, "正在保存，请稍候...", store, kSmallWriteWindowDelay)) {
        TellFailure({kSaveFailed, m_app.m_pDataAccess->m_strError});
        return;
    }
    // The rights are already stored here, so a failed reload is reported but the dialog still
    // closes with IDOK.
    if (!m_app.LoadTemplateCatalog(true)) {
        TellFailure({CVELMApp::kCatalogueUnread, m_app.DatabaseError()});
    }
    EndDialog(ui::IDOK);
}
