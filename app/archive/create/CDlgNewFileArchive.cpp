/*
 * Makes a new archive out of one existing Excel, Word or PDF file; a Kind constant supplies
 * everything that differs between the three dialogs. OnInitDialog lists the form names of that
 * archive kind and OnBrowse puts a chosen path into the path box. OnOK checks the input, reads the
 * form rows again for their template ids, and only then fills the application's current archive
 * context and m_strDocument.
 */
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/dialogs/FailureTeller.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/dialogs/StorableInput.h"
#include "app/office/OfficeCheck.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "archive/newarchive/FormList.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

// The values are given by position: dialog template, archive kind, caption without a person,
// suffix after the person's name, title and filter of the file dialog, and whether OnOK first
// checks for the Office program.
const CDlgNewFileArchive::Kind CDlgNewFileArchive::kExcel{IDD_DLG_NEW_XLS_ARCHIVE,
                                                          kArchiveExcel,
                                                          "新建Excel档案(XLS格式)...",
                                                          " － 新建Excel档案(XLS格式)...",
                                                          "请选择一个Excel档案文件",
                                                          "Excel档案文件 (*.xls;*.xlsx)|*.xls;*.xlsx||",
                                                          true};
const CDlgNewFileArchive::Kind CDlgNewFileArchive::kWord{IDD_DLG_NEW_DOC_ARCHIVE,
                                                         kArchiveWord,
                                                         "新建Word档案(DOC格式)...",
                                                         " － 新建Word档案(DOC格式)...",
                                                         "请选择一个Word档案文件",
                                                         "Word档案文件 (*.doc;*.docx)|*.doc;*.docx||",
                                                         true};
// The last value is false because a PDF needs neither Excel nor Word, so OnOK skips that check.
const CDlgNewFileArchive::Kind CDlgNewFileArchive::kPdf{IDD_DLG_NEW_PDF_ARCHIVE,
                                                        kArchivePdf,
                                                        "新建PDF档案(PDF格式)...",
                                                        " － 新建PDF档案(PDF格式)...",
                                                        "请选择一个PDF档案文件",
                                                        "PDF档案文件 (*.pdf)|*.pdf||",
                                                        false};

namespace {

void Warn(const std::string& text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

} // namespace

CDlgNewFileArchive::CDlgNewFileArchive(const Kind& kind, QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(kind.templateId, parent), m_kind(kind), m_app(app), m_windows(windows) {
    RegisterNewArchiveTemplates();
    // Used until OnInitDialog builds the caption from the person's name and the kind's suffix.
    m_strCaption = kind.caption;
}

CDlgNewFileArchive::~CDlgNewFileArchive() = default;

bool CDlgNewFileArchive::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_FORM_LIST, &m_listForms);
    SubclassDlgItem(IDC_CREATE_DATE, &m_date);
    m_date.SetText(CFuncString::GetCurrentTimeString(false));
    // Only the texts outlive this method, in the list box; OnOK loads the rows again when it needs
    // the template id.
    std::vector<newarchive::FormListRow> rows;
    // Without a database the flag is false and the list stays empty, so OnOK answers that no form
    // is named instead of reporting a failed reading.
    m_bFormsUnread =
        m_app.m_pDataAccess != nullptr && !newarchive::LoadFormList(*m_app.m_pDataAccess, m_kind.archiveKind, rows);
    if (m_bFormsUnread) {
        TellFailure({newarchive::kFormListUnread, m_app.DatabaseError()});
    }
    for (const auto& row : rows) {
        m_listForms.AddString(row.text);
    }
    if (m_app.m_fontDialog) {
        m_listForms.setFont(m_app.m_fontDialog->QtFont());
    }
    OrgNode* node = m_windows.SelectedNode();
    m_strCaption = (node != nullptr ? node->MC : std::string()) + m_kind.captionSuffix;
    SetWindowText(m_strCaption);
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    return true;
}

void CDlgNewFileArchive::OnBrowse() {
    ui::FileDialogRequest request;
    request.title = m_kind.fileDialogTitle;
    request.filter = m_kind.filter;
    // A cancelled file dialog gives no choice and leaves the earlier path in place.
    if (auto choice = ui::RunFileDialog(request, this)) {
        m_strFilePath = choice->path;
        SetDlgItemText(IDC_FILE_PATH, m_strFilePath);
    }
}

void CDlgNewFileArchive::OnOK() {
    if (!CheckStorableInput(*this, {{IDC_REMARK, "备注"}})) {
        return;
    }
    m_strRemark = GetDlgItemText(IDC_REMARK);
    // The text in the path box decides, not the result of the last browse, so it replaces what
    // OnBrowse stored.
    m_strFilePath = GetDlgItemText(IDC_FILE_PATH);
    if (m_kind.officeCheck) {
        // The check returns an empty string when the program can be used and otherwise the text to
        // show. Any checked kind other than Excel is taken as Word, so a further kind with
        // officeCheck set would need its own branch.
        const std::string refusal = m_kind.archiveKind == kArchiveExcel ? CheckExcelInstalled() : CheckWordInstalled();
        if (!refusal.empty()) {
            Warn(refusal);
            return;
        }
    }
    const int selected = m_listForms.GetCurSel();
    const std::string formName = selected >= 0 ? m_listForms.GetText(selected) : std::string();
    if (formName.empty() && m_bFormsUnread) {
        // An empty list that could not be read is no system without forms.
        TellFailure({newarchive::kFormListUnread, m_app.DatabaseError()});
        return;
    }
    if (formName.empty()) {
        Warn(m_listForms.GetCount() == 0 ? newarchive::kNoFormNamed : "必须要选中一个档案才能进行此操作！");
        return;
    }
    // An empty path, a path that does not exist and a folder all get the same message.
    if (m_strFilePath.empty() || !CFuncFile::PathExists(m_strFilePath) || CFuncFile::IsDirectory(m_strFilePath)) {
        Warn("请先选择档案文件！");
        return;
    }
    std::vector<newarchive::FormListRow> rows;
    if (m_app.m_pDataAccess != nullptr && !newarchive::LoadFormList(*m_app.m_pDataAccess, m_kind.archiveKind, rows)) {
        // Without its form's id the archive would be stored under no form: the dialog stays.
        TellFailure({newarchive::kFormListUnread, m_app.DatabaseError()});
        return;
    }
    OrgNode* node = m_windows.SelectedNode();
    // Every check that can refuse has passed by now, so a refused OK leaves the application's
    // current archive and its flags untouched.
    m_app.m_bNewArchive = 1;
    m_app.m_bEditable = 1;
    CArchiveContext& context = m_app.m_curArchive;
    context.Clear();
    context.m_strRID = node != nullptr ? node->ID : std::string();
    context.m_nKind = m_kind.archiveKind;
    context.m_pOwnerNode = node;
    context.m_strBZ = m_strRemark;
    context.m_strWJM = formName;
    context.m_strQSRQ = m_date.GetText();
    // Without a database the rows are empty, so even row 0 fails the test and the template id
    // stays as Clear left it. A negative selection cannot get here, because it gives an empty form
    // name.
    if (selected < static_cast<int>(rows.size())) {
        context.m_strTID = rows[static_cast<std::size_t>(selected)].tid;
    }
    // Set only when OK succeeds, whereas m_strFilePath already changes with each browse.
    m_strDocument = m_strFilePath;
    CSkinDialog::OnOK();
}
