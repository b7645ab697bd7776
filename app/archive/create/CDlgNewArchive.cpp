/*
 * Offers the forms of the template catalogue in two lists that act as one choice, and on OK writes
 * that choice into the application's current archive context. The application's blank-form flag
 * splits both steps: OnInitDialog hides the fields an empty table does not need, and OnOK leaves
 * the owner, remark, date and year out of the context. Otherwise a chosen year leads to a stored
 * archive whose WID is kept as the source for the new one.
 */
#include "app/archive/create/CDlgNewArchive.h"
#include "app/dialogs/FailureTeller.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/dialogs/StorableInput.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "archive/newarchive/FormList.h"
#include "common/text/CFuncString.h"
#include "platform/ui/core/MessageBox.h"

#include <QListWidget>

namespace {

constexpr int kYearCombo = 1169;
constexpr const char* kNoChoice = "必须要选中一个档案才能进行此操作！";
constexpr const char* kReadingYears = "正在读取，请稍候...";

} // namespace

CDlgNewArchive::CDlgNewArchive(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_NEW_ARCHIVE, parent), m_app(app), m_windows(windows) {
    RegisterNewArchiveTemplates();
}

CDlgNewArchive::~CDlgNewArchive() = default;

// Asks the application at each call and keeps no copy, so the flag must hold its value from
// OnInitDialog to OnOK for the visible fields and the stored context to agree.
bool CDlgNewArchive::IsBlankForm() const {
    return m_app.m_bBlankFormPrint != 0;
}

bool CDlgNewArchive::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    OrgNode* node = m_windows.SelectedNode();
    if (IsBlankForm()) {
        m_strCaption = "打印空白表格";
    } else {
        m_strCaption = (node != nullptr ? node->MC : std::string()) + " － 新建廉政电子档案...";
    }
    SetWindowText(m_strCaption);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_MAIN_LIST, &m_listMain);
    SubclassDlgItem(IDC_FORM_LIST, &m_listForms);
    SubclassDlgItem(kYearCombo, &m_comboYear);
    SubclassDlgItem(IDC_CREATE_DATE, &m_date);
    m_date.SetText(CFuncString::GetCurrentTimeString(false));

    if (!m_app.LoadTemplateCatalog(false)) {
        // No form is offered out of a list that could not be read, nor one of an earlier reading.
        EnableDlgItem(ui::IDOK, false);
        TellFailure({CVELMApp::kCatalogueUnread, m_app.DatabaseError()});
    }
    // Decides which forms are offered in both lists. A report client goes by the entry's report
    // flag alone, which must be "0"; otherwise the application's permission for the template id
    // decides.
    const auto listed = [this](const TemplateEntry& entry) {
        return m_app.m_bReportClient ? entry.strReportFlag == "0" : m_app.IsTemplateAllowed(entry.strId);
    };
    for (const TemplateEntry& entry : m_app.m_templateCatalog.m_arrMainVolume) {
        if (listed(entry)) {
            m_listMain.AddString(entry.strName);
        }
    }
    for (const TemplateEntry& entry : m_app.m_templateCatalog.m_arrForms) {
        if (listed(entry)) {
            m_listForms.AddString(entry.strName);
        }
    }
    // Choosing a row in one list clears the other, so at most one form is selected. Clearing makes
    // a list report row -1, and the test for row >= 0 stops that from clearing the list just
    // chosen.
    connect(&m_listMain, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            m_listForms.SetCurSel(-1);
        }
    });
    connect(&m_listForms, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            m_listMain.SetCurSel(-1);
        }
    });

    if (IsBlankForm()) {
        for (int id : {1154, IDC_CREATE_DATE, 1155, IDC_REMARK, 1156, kYearCombo, 1171}) {
            if (QWidget* control = GetDlgItem(id)) {
                control->hide();
            }
        }
        // The forms list grows down to the lower edge of the remark box, taking over the room of
        // the hidden controls. A hidden widget keeps its geometry, so it can still be measured
        // here.
        if (QWidget* remark = GetDlgItem(IDC_REMARK)) {
            QRect r = m_listForms.geometry();
            r.setBottom(remark->geometry().bottom());
            m_listForms.setGeometry(r);
        }
    } else {
        // The empty first entry stands for no source year: OnOK looks for an archive to copy only
        // when the text is not empty.
        m_comboYear.addItem(QString());
        if (m_app.m_pDataAccess != nullptr && node != nullptr) {
            // The person's stored years, read behind the window.
            std::vector<std::string> years;
            // The lambda fills the local vector by reference and the loop below reads it at once,
            // so the call must not return before the reading has ended. The person's id is
            // captured by value.
            LongWork::ReadOnDatabase(
                kReadingYears, kSmallWriteWindowDelay, *m_app.m_pDataAccess,
                [&years, id = node->ID](CDataAccess& db) { years = newarchive::StoredYears(db, id); });
            for (const std::string& stored : years) {
                m_comboYear.addItem(QString::fromStdString(stored));
            }
        }
    }
    if (m_app.m_fontDialog) {
        m_listMain.setFont(m_app.m_fontDialog->QtFont());
        m_listForms.setFont(m_app.m_fontDialog->QtFont());
    }
    return true;
}

void CDlgNewArchive::OnOK() {
    if (!CheckStorableInput(*this, {{IDC_REMARK, "备注"}})) {
        return;
    }
    m_strRemark = GetDlgItemText(IDC_REMARK);
    // A selection in the second list would win over one in the first, but the handlers set in
    // OnInitDialog keep both from being selected together. With neither selected the name stays
    // empty and the dialog stays open.
    std::string formName;
    if (m_listMain.GetCurSel() >= 0) {
        formName = m_listMain.GetText(m_listMain.GetCurSel());
    }
    if (m_listForms.GetCurSel() >= 0) {
        formName = m_listForms.GetText(m_listForms.GetCurSel());
    }
    if (formName.empty()) {
        ui::MessageBox(kNoChoice, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    const bool blank = IsBlankForm();
    // A blank form belongs to nobody, even when a person is selected in the tree; the null node
    // also leaves the record's RID empty below.
    OrgNode* node = blank ? nullptr : m_windows.SelectedNode();
    m_app.m_bNewArchive = 1;
    m_app.m_bEditable = blank ? 0 : 1;
    CArchiveContext& context = m_app.m_curArchive;
    context.Clear();
    context.m_nKind = kArchiveForm;
    context.m_pOwnerNode = node;
    context.m_strRID = node != nullptr ? node->ID : std::string();
    context.m_strBZ = blank ? std::string() : m_strRemark;
    context.m_strQSRQ = blank ? std::string() : m_date.GetText();
    context.m_strWJM = formName;
    const std::string year = blank ? std::string() : m_comboYear.currentText().toStdString();
    // The source is found by template id, year and person together. For a blank form the year is
    // always empty, so no source is looked up.
    if (!year.empty() && m_app.m_pDataAccess != nullptr) {
        const std::string tid = m_app.m_templateCatalog.GetTemplateIdByReportName(formName);
        context.m_strSourceWid = newarchive::CopySourceWid(*m_app.m_pDataAccess, tid, year, context.m_strRID);
    }
    CSkinDialog::OnOK();
}
