/*
 * Edits a disciplinary record, either a new one with its pages or document, or the texts of a
 * stored one. An empty m_strWid means new and decides the template, the caption and what OnSave
 * does. PullTexts and PushTexts move the texts between controls and members, and a handler that
 * pushes has to pull first or typed text is lost. A correction is written to the database here; a
 * new record only fills the application's current archive context and the page or document members
 * for the caller.
 */
#include "app/archive/create/CDlgCFQK.h"
#include "app/dialogs/FailureTeller.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/create/PageList.h"
#include "app/dialogs/StorableInput.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "archive/newarchive/PageFiles.h"
#include "archive/newarchive/PenaltyRecord.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int kDate = 1157;
constexpr int kSanction = 1150;
constexpr int kSanctionChoice = 1176;
constexpr int kReason = 1152;
constexpr int kAuthority = 1154;
constexpr int kNumber = 1156;
constexpr const char* kSection = "Settings";
// Indexed by FileType(). The empty first entry keeps the Word, Excel and PDF filters at 1 to 3;
// the JPG type chooses a folder and uses no filter.
constexpr const char* kFilters[4] = {"", "Word文件 (*.doc;*.docx)|*.doc;*.docx||",
                                     "Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx||", "PDF文件 (*.pdf)|*.pdf||"};

void Warn(const std::string& text) {
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONWARNING);
}

} // namespace

CDlgCFQK::CDlgCFQK(const std::string& wid, QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(wid.empty() ? IDD_DLG_PENALTY_NEW : IDD_DLG_PENALTY_EDIT, parent), m_strWid(wid), m_app(app),
      m_windows(windows) {
    RegisterNewArchiveTemplates();
}

CDlgCFQK::~CDlgCFQK() = default;

bool CDlgCFQK::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    const bool editing = !m_strWid.empty();
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(IDC_START_SCAN, &m_btnStartScan);
    SubclassDlgItem(IDC_SELECT_SCANNER, &m_btnSelectScanner);
    SubclassDlgItem(IDC_DIRECT_SAVE, &m_btnSave);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(kDate, &m_date);
    SubclassDlgItem(IDC_PAGE_LIST, &m_listPages);
    SubclassDlgItem(IDC_SCANNER, &m_scan);
    m_strCaption = editing ? "修改处分情况" : "新建处分情况";
    SetWindowText(m_strCaption);
    // A record without a date starts with the current one.
    m_date.SetText(m_strDate.empty() ? CFuncString::GetCurrentTimeString(false) : m_strDate);
    pagelist::SetUp(m_listPages, 320, false);
    if (auto* choices = GetDlgItemAs<QComboBox>(kSanctionChoice)) {
        for (const std::string& item : newarchive::SanctionChoices()) {
            choices->addItem(QString::fromStdString(item));
        }
        // Starts with nothing chosen, so the first entry can be picked like the others.
        choices->setCurrentIndex(-1);
        // The activated signal comes from the user's choice only, and also when the same entry is
        // picked again; setting the index in code does not append a sanction.
        connect(choices, qOverload<int>(&QComboBox::activated), this, [this] { OnSanctionChoice(); });
    }
    // Members filled before DoModal reach the controls here, which is how a correction shows its
    // stored texts.
    PushTexts();
    m_boxes.Capture(*this);
    OnCommandId(IDC_DIRECT_SAVE, [this] { OnSave(); });
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(IDC_START_SCAN, [this] { OnStartScan(); });
    OnCommandId(IDC_SELECT_SCANNER, [this] { m_scan.ShowSelectScanner(); });
    return true;
}

void CDlgCFQK::PullTexts() {
    // The file path is not read back: only the browse and scan handlers change it.
    m_strDate = m_date.GetText();
    m_strSanction = GetDlgItemText(kSanction);
    m_strReason = GetDlgItemText(kReason);
    m_strAuthority = GetDlgItemText(kAuthority);
    m_strNumber = GetDlgItemText(kNumber);
}

void CDlgCFQK::PushTexts() {
    SetDlgItemText(kSanction, m_strSanction);
    SetDlgItemText(kReason, m_strReason);
    SetDlgItemText(kAuthority, m_strAuthority);
    SetDlgItemText(kNumber, m_strNumber);
    SetDlgItemText(IDC_FILE_PATH, m_strFilePath);
}

void CDlgCFQK::OnDrawExtra(gdi::Dc& dc) {
    CSkinDialog::OnDrawExtra(dc);
    // The type boxes are painted on the dialog and are not controls, so they must be left out by
    // hand whenever the page list is not shown.
    if (m_listPages.isVisible()) {
        m_boxes.Draw(dc);
    }
}

void CDlgCFQK::mousePressEvent(QMouseEvent* event) {
    // Click is asked only while the boxes are drawn, so a press on the empty place cannot change
    // the type.
    if (m_listPages.isVisible() && m_boxes.Click({event->pos().x(), event->pos().y()})) {
        const gdi::Rect r = m_boxes.Bounds();
        update(r.left, r.top, r.Width(), r.Height());
    }
    CSkinDialog::mousePressEvent(event);
}

void CDlgCFQK::SetFileType(int type) {
    m_boxes.m_nType = type;
    update();
}

bool CDlgCFQK::PreTranslateMessage(QKeyEvent* event) {
    // Enter walks through the fields and saves from the last one, the number. Returning true keeps
    // the key from the base class's own handling.
    if (event->type() == QEvent::KeyPress && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (QWidget* number = GetDlgItem(kNumber); number != nullptr && number->hasFocus()) {
            OnSave();
        } else {
            focusNextChild();
        }
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CDlgCFQK::OnSanctionChoice() {
    auto* choices = GetDlgItemAs<QComboBox>(kSanctionChoice);
    if (choices == nullptr || choices->currentIndex() < 0) {
        return;
    }
    // Pulled first because PushTexts writes all the texts back: a reason typed just before would
    // otherwise be replaced by the older member.
    PullTexts();
    m_strSanction = newarchive::AppendSanction(m_strSanction, choices->currentText().toStdString());
    PushTexts();
}

void CDlgCFQK::OnBrowse() {
    PullTexts();
    if (FileType() == FileTypeBoxes::Jpg) {
        std::string folder = m_app.GetProfileString(kSection, kFolderSetting);
        // Cancelling returns before anything is cleared, so the earlier list and path stay.
        if (!CFuncFile::BrowseForFolder(folder, this, "浏览受处分情况(JPG格式)文件夹")) {
            return;
        }
        // A preference: when it cannot be kept, the next start offers the one stored before.
        (void)m_app.WriteProfileString(kSection, kFolderSetting, folder);
        // The folder's pictures replace the list rather than add to it.
        m_listPages.DeleteAllItems();
        for (const std::string& path : newarchive::ListFolderJpegs(folder)) {
            pagelist::AddRow(m_listPages, path, {}, false);
        }
        m_strFilePath = folder;
    } else {
        ui::FileDialogRequest request;
        request.title = "请选择一个上传文件";
        request.filter = kFilters[FileType()];
        auto choice = ui::RunFileDialog(request, this);
        if (!choice) {
            return;
        }
        // A single document replaces any pages listed before.
        m_listPages.DeleteAllItems();
        m_strFilePath = choice->path;
    }
    PushTexts();
}

void CDlgCFQK::OnStartScan() {
    // Disabled so that a second scan cannot start while this one runs.
    m_btnStartScan.setEnabled(false);
    PullTexts();
    // A path means the list came from a browsed folder or gave way to a document, so it is emptied
    // before scanning. After the first scan the path is empty, and further scans add to the list.
    if (!m_strFilePath.empty()) {
        m_listPages.DeleteAllItems();
        m_strFilePath.clear();
        PushTexts();
    }
    const std::string folder = pagelist::ScanFolder();
    const std::string output = folder + newarchive::NextScanFileName(folder);
    // A scan that gives no page adds no row, so the list does not name a file that was not made.
    if (RunOneScan(m_scan, output)) {
        pagelist::AddRow(m_listPages, output, {}, true);
    }
    m_btnStartScan.setEnabled(true);
}

void CDlgCFQK::OnSave() {
    if (!CheckStorableInput(
            *this, {{kSanction, "所受处分"}, {kReason, "所受处原因"}, {kAuthority, "处分机关"}, {kNumber, "文号"}})) {
        return;
    }
    PullTexts();
    const std::string recordText =
        newarchive::BuildRecordText({m_strDate, m_strSanction, m_strReason, m_strAuthority, m_strNumber});
    if (!m_strWid.empty()) {
        CDataAccess* db = m_app.m_pDataAccess;
        // The work uses these copies and not the dialog's members.
        const std::string wid = m_strWid;
        const std::string date = m_strDate;
        const auto store = [&wid, &recordText, &date](ui::WorkMonitor&, CDataAccess& lent) {
            return newarchive::UpdateRecord(lent, wid, recordText, date);
        };
        // A missing database takes the same way as a refused write: the failure is told and the
        // dialog stays open with its texts.
        if (db == nullptr || !RunBehindWindow(*db, "正在保存，请稍候...", store, kSmallWriteWindowDelay)) {
            TellFailure({"处分情况保存失败！", m_app.DatabaseError()});
            return;
        }
        EndDialog(ui::IDOK);
        return;
    }
    const bool pages = FileType() == FileTypeBoxes::Jpg;
    if (pages && m_listPages.GetItemCount() == 0) {
        Warn("扫描档案成果列表里没有文件！");
        return;
    }
    if (!pages &&
        (m_strFilePath.empty() || !CFuncFile::PathExists(m_strFilePath) || CFuncFile::IsDirectory(m_strFilePath))) {
        Warn("请先选择档案文件！");
        return;
    }
    m_app.m_bNewArchive = 1;
    m_app.m_bEditable = 1;
    CArchiveContext& context = m_app.m_curArchive;
    // Cleared first so that no field of the archive opened before remains in the new one.
    context.Clear();
    context.m_nKind = newarchive::ArchiveKindOfFileType(FileType());
    m_arrPages.clear();
    m_strDocument.clear();
    if (pages) {
        for (int row = 0; row < m_listPages.GetItemCount(); ++row) {
            // Only ticked rows are taken, in the order of the list, which becomes the order of the
            // pages.
            if (m_listPages.GetCheck(row)) {
                m_arrPages.push_back(pagelist::PathOf(m_listPages, row));
            }
        }
    } else {
        m_strDocument = m_strFilePath;
    }
    OrgNode* node = m_windows.SelectedNode();
    context.m_strTID = newarchive::kPenaltyTemplateId;
    // Without a selected node the id stays empty and the owner null.
    context.m_strRID = node != nullptr ? node->ID : std::string();
    context.m_pOwnerNode = node;
    context.m_strWJM = newarchive::kPenaltyFormName;
    context.m_strQSRQ = m_strDate;
    // The context carries the same built text that a correction stores through UpdateRecord.
    context.m_strZDJH = recordText;
    if (pages && m_arrPages.empty()) {
        Warn("扫描档案成果列表里需要至少选择一个文件！");
        return;
    }
    EndDialog(ui::IDOK);
}
