/*
 * Asks for a file to attach, with a remark and a date. Browsing fills the path box from a file
 * dialog whose filter follows the chosen type box. OK copies the values from the controls into the
 * public members and closes if the path names an existing file. A browse writes m_strFilePath even
 * when the dialog is cancelled afterwards, so the members count after OK alone.
 */
#include "app/archive/viewers/CDlgUploadAttachment.h"

#include "app/dialogs/StorableInput.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

constexpr int kDate = 1131;

} // namespace

const char* AttachmentFilter(int type) {
    constexpr const char* filters[4] = {"JPG文件 (*.jpg)|*.jpg||", "Word文件 (*.doc;*.docx)|*.doc;*.docx||",
                                        "Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx||", "PDF文件 (*.pdf)|*.pdf||"};
    // A type outside 0 to 3 falls back to JPG: 3 gives the PDF filter, 4 and -1 give index 0.
    return filters[type >= 0 && type < 4 ? type : 0];
}

CDlgUploadAttachment::CDlgUploadAttachment(QWidget* parent) : CSkinDialog(IDD_DLG_UPLOAD_ATTACHMENT, parent) {
    RegisterNewArchiveTemplates();
    m_strCaption = "上传附件";
}

CDlgUploadAttachment::~CDlgUploadAttachment() = default;

bool CDlgUploadAttachment::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(kDate, &m_date);
    m_date.SetText(CFuncString::GetCurrentTimeString(false));
    m_boxes.Capture(*this);
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    return true;
}

void CDlgUploadAttachment::OnDrawExtra(gdi::Dc& dc) {
    CSkinDialog::OnDrawExtra(dc);
    m_boxes.Draw(dc);
}

void CDlgUploadAttachment::mousePressEvent(QMouseEvent* event) {
    // The boxes are drawn rather than controls, so the click is tested here and their area
    // repainted.
    if (m_boxes.Click({event->pos().x(), event->pos().y()})) {
        const gdi::Rect r = m_boxes.Bounds();
        update(r.left, r.top, r.Width(), r.Height());
    }
    CSkinDialog::mousePressEvent(event);
}

bool CDlgUploadAttachment::PreTranslateMessage(QKeyEvent* event) {
    // Enter is taken whatever has the focus, so it cannot press a default button: in the remark it
    // adds a line, elsewhere it does nothing.
    if (event->type() == QEvent::KeyPress && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* remark = GetDlgItemAs<QPlainTextEdit>(IDC_REMARK);
        if (remark != nullptr && remark->hasFocus()) {
            remark->insertPlainText(QStringLiteral("\n"));
        }
        return true;
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CDlgUploadAttachment::OnBrowse() {
    ui::FileDialogRequest request;
    request.title = "请选择一个上传文件";
    request.filter = AttachmentFilter(m_boxes.m_nType);
    if (auto choice = ui::RunFileDialog(request, this)) {
        m_strFilePath = choice->path;
        SetDlgItemText(IDC_FILE_PATH, m_strFilePath);
    }
}

void CDlgUploadAttachment::OnOK() {
    if (!CheckStorableInput(*this, {{IDC_REMARK, "备注"}})) {
        return;
    }
    // Taken from the box, not from the last browse, so the path checked is the one displayed.
    m_strFilePath = GetDlgItemText(IDC_FILE_PATH);
    m_strRemark = GetDlgItemText(IDC_REMARK);
    m_strDate = m_date.GetText();
    if (m_strFilePath.empty() || !CFuncFile::PathExists(m_strFilePath) || CFuncFile::IsDirectory(m_strFilePath)) {
        ui::MessageBox("请先选择要上传的文件！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    CSkinDialog::OnOK();
}
