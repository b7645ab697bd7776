/*
 * Collects page pictures for a scanned archive, from a folder of JPEGs or one scan at a time, and
 * queues them under a form name for the selected person. QueuePages makes the checks and fills
 * both the application's current archive context and m_arrPages. OnOK then closes the dialog,
 * while OnDirectSave hands the pages to CReportView and keeps the dialog open for the next form or
 * person. m_strFolder also records the source of the page list: it is non-empty after a browse and
 * empty once scanning has begun.
 */
#include "app/archive/create/CDlgLRDR2.h"
#include "app/dialogs/FailureTeller.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/create/PageList.h"
#include "app/dialogs/StorableInput.h"
#include "app/forms/CReportView.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "archive/newarchive/FormList.h"
#include "archive/newarchive/PageFiles.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr const char* kSuffix = " － 新建扫描档案(JPG格式)...";
constexpr const char* kSection = "Settings";
constexpr gdi::COLORREF kMagenta = gdi::RGB(255, 0, 255);

void Warn(const std::string& text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

} // namespace

CDlgLRDR2::CDlgLRDR2(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_NEW_SCAN_ARCHIVE, parent), m_app(app), m_windows(windows) {
    RegisterNewArchiveTemplates();
    // Stands only until OnInitDialog calls SetPersonCaption, which puts the person's name in
    // front.
    m_strCaption = "新建扫描档案(JPG格式)...";
}

CDlgLRDR2::~CDlgLRDR2() = default;

// Reads the tree selection at each call, so it has to run again whenever the dialog moves to
// another person. With nobody selected the caption is the suffix alone.
void CDlgLRDR2::SetPersonCaption() {
    OrgNode* node = m_windows.SelectedNode();
    m_strCaption = (node != nullptr ? node->MC : std::string()) + kSuffix;
    SetWindowText(m_strCaption);
    // Repaints the caption band except for its rightmost 32 pixels.
    update(0, 0, width() - 32, kBandHeight);
}

bool CDlgLRDR2::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    // The members are bound to the template's controls first, because the steps below set the
    // date, lay out the page list and fill the forms through them.
    SubclassDlgItem(IDC_FORM_LIST, &m_listForms);
    SubclassDlgItem(IDC_CREATE_DATE, &m_date);
    SubclassDlgItem(IDC_PAGE_LIST, &m_listPages);
    SubclassDlgItem(IDC_SCANNER, &m_scan);
    SubclassDlgItem(IDC_MOVE_UP, &m_btnUp);
    SubclassDlgItem(IDC_MOVE_DOWN_SCAN, &m_btnDown);
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_DIRECT_SAVE, &m_btnDirectSave);
    SubclassDlgItem(IDC_START_SCAN, &m_btnStartScan);
    SubclassDlgItem(IDC_SELECT_SCANNER, &m_btnSelectScanner);
    for (CSkinButton* button : {&m_btnUp, &m_btnDown}) {
        button->SetBitmaps(button == &m_btnUp ? 242 : 241, kMagenta);
        button->SetColor(2, gdi::RGB(255, 255, 255));
        button->SetColor(4, gdi::RGB(255, 255, 255));
    }
    m_btnUp.SetTooltipText("向上移");
    m_btnDown.SetTooltipText("向下移");
    m_date.SetText(CFuncString::GetCurrentTimeString(false));
    pagelist::SetUp(m_listPages, 260, true);
    SetPersonCaption();
    FillForms();
    if (m_app.m_fontDialog) {
        m_listForms.setFont(m_app.m_fontDialog->QtFont());
    }
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_SELECT_SCANNER, [this] { m_scan.ShowSelectScanner(); });
    OnCommandId(IDC_START_SCAN, [this] { OnStartScan(); });
    OnCommandId(IDC_DIRECT_SAVE, [this] { OnDirectSave(); });
    OnCommandId(IDC_MOVE_UP, [this] { pagelist::MoveSelected(m_listPages, true); });
    OnCommandId(IDC_MOVE_DOWN_SCAN, [this] { pagelist::MoveSelected(m_listPages, false); });
    return true;
}

// Refills the list box and m_arrForms together so that row n of one is row n of the other;
// QueuePages relies on this to find the template id. Without a database the flag stays false and
// the list is simply empty, which QueuePages reports differently from a failed reading.
void CDlgLRDR2::FillForms() {
    m_listForms.ResetContent();
    m_arrForms.clear();
    m_bFormsUnread =
        m_app.m_pDataAccess != nullptr && !newarchive::LoadFormList(*m_app.m_pDataAccess, kArchiveScan, m_arrForms);
    if (m_bFormsUnread) {
        TellFailure({newarchive::kFormListUnread, m_app.DatabaseError()});
    }
    for (const auto& row : m_arrForms) {
        m_listForms.AddString(row.text);
    }
    if (m_listForms.GetCount() > 0) {
        m_listForms.SetCurSel(0);
    }
}

void CDlgLRDR2::OnBrowse() {
    // The string goes in as the folder used last time and is then used as the user's choice. A
    // cancelled choice returns before the setting or the page list is touched.
    std::string folder = m_app.GetProfileString(kSection, kFolderSetting);
    if (!CFuncFile::BrowseForFolder(folder, this, "浏览廉政纸质扫描成果(JPG格式)文件夹")) {
        return;
    }
    // A preference: when it cannot be kept, the next start offers the one stored before.
    (void)m_app.WriteProfileString(kSection, kFolderSetting, folder);
    // The folder's files replace whatever was listed, scanned pages included.
    m_listPages.DeleteAllItems();
    for (const std::string& path : newarchive::ListFolderJpegs(folder)) {
        pagelist::AddRow(m_listPages, path, "0", true);
    }
    // A non-empty folder also tells OnStartScan that the rows came from a browse and must go
    // before the first scan.
    m_strFolder = newarchive::WithTrailingSlash(folder);
    SetDlgItemText(IDC_FILE_PATH, m_strFolder);
}

void CDlgLRDR2::OnStartScan() {
    // Disabled for the length of the scan so that a second click cannot start another; it is
    // enabled again whether or not a page arrived.
    m_btnStartScan.setEnabled(false);
    // Folder files and scans are not mixed. After a browse of 12 files, the first scan clears all
    // 12 and empties m_strFolder, so the second scan finds it empty and adds to the first, giving
    // 2 rows. The clearing comes before the scan, so a failed first scan leaves the list empty.
    if (!m_strFolder.empty()) {
        m_listPages.DeleteAllItems();
        m_strFolder.clear();
        SetDlgItemText(IDC_FILE_PATH, "");
    }
    const std::string folder = pagelist::ScanFolder();
    const std::string output = folder + newarchive::NextScanFileName(folder);
    if (RunOneScan(m_scan, output)) {
        pagelist::AddRow(m_listPages, output, "1", true);
    }
    m_btnStartScan.setEnabled(true);
}

bool CDlgLRDR2::QueuePages() {
    if (!CheckStorableInput(*this, {{IDC_REMARK, "备注"}})) {
        return false;
    }
    m_strRemark = GetDlgItemText(IDC_REMARK);
    const int selected = m_listForms.GetCurSel();
    const std::string formName = selected >= 0 ? m_listForms.GetText(selected) : std::string();
    if (formName.empty() && m_bFormsUnread) {
        // An empty list that could not be read is no system without forms.
        TellFailure({newarchive::kFormListUnread, m_app.DatabaseError()});
        return false;
    }
    if (formName.empty()) {
        Warn(m_listForms.GetCount() == 0 ? newarchive::kNoFormNamed : "必须要选中一个档案才能进行此操作！");
        return false;
    }
    // Tests for rows of any kind; whether at least one of them is ticked is tested after the pages
    // are gathered.
    if (m_listPages.GetItemCount() == 0) {
        Warn("扫描档案成果列表里没有文件！");
        return false;
    }
    OrgNode* node = m_windows.SelectedNode();
    m_app.m_bNewArchive = 1;
    m_app.m_bEditable = 1;
    CArchiveContext& context = m_app.m_curArchive;
    // Has to come before the assignments below, since it resets the context left by the archive
    // handled before.
    context.Clear();
    context.m_strRID = node != nullptr ? node->ID : std::string();
    context.m_nKind = kArchiveScan;
    context.m_pOwnerNode = node;
    context.m_strBZ = m_strRemark;
    context.m_strWJM = formName;
    context.m_strQSRQ = m_date.GetText();
    // The rows read when the list was filled: the selected one names the form's template.
    if (selected < static_cast<int>(m_arrForms.size())) {
        context.m_strTID = m_arrForms[static_cast<std::size_t>(selected)].tid;
    }
    // Rebuilt on each attempt, so pages of an earlier save do not carry over. Rows a, b, c with b
    // unticked give a, c; the order is the one left by the move buttons.
    m_arrPages.clear();
    for (int row = 0; row < m_listPages.GetItemCount(); ++row) {
        if (m_listPages.GetCheck(row)) {
            m_arrPages.push_back(pagelist::PathOf(m_listPages, row));
        }
    }
    if (m_arrPages.empty()) {
        Warn("扫描档案成果列表里需要至少选择一个文件！");
        return false;
    }
    return true;
}

void CDlgLRDR2::OnOK() {
    if (QueuePages()) {
        CSkinDialog::OnOK();
    }
}

void CDlgLRDR2::OnDirectSave() {
    if (!QueuePages()) {
        return;
    }
    // Copied before the store call, so both messages name this form whatever the context holds
    // afterwards.
    const std::string formName = m_app.m_curArchive.m_strWJM;
    // The record goes from its page files to the store without a view: nothing of it is shown here.
    std::string cause;
    const bool stored = CReportView::StoreScannedArchive(m_app, m_arrPages, cause);
    // Stored or not, the warnings the record may have set are shown again.
    m_windows.EvaluateWarnings();
    if (!stored) {
        TellFailure({"'" + formName + "' 档案保存失败！", cause});
        return;
    }
    ui::MessageBox("'" + formName + "' 档案保存成功！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    m_windows.ReloadArchiveList();
    // Moves on only after a successful store; a failure has returned above with the form and pages
    // still in place. With 5 forms, row 3 passes 3 < 4 and moves to row 4; from row 4 the next
    // person is tried instead, starting again at form 0. If there is no next person, the selection
    // and the pages stay as they are.
    const int selected = m_listForms.GetCurSel();
    if (selected >= 0 && selected < m_listForms.GetCount() - 1) {
        m_listForms.SetCurSel(selected + 1);
        m_listPages.DeleteAllItems();
    } else if (m_windows.TreePanel() != nullptr && m_windows.TreePanel()->SelectNextPerson()) {
        // The selection now points to another person, so the archive list loaded above is out of
        // date and is read again.
        m_windows.ReloadArchiveList();
        if (m_listForms.GetCount() > 0) {
            m_listForms.SetCurSel(0);
        }
        m_listPages.DeleteAllItems();
        SetPersonCaption();
    }
}
