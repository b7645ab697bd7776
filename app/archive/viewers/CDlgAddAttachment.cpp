/*
 * Collects a file path and a document number for an attachment cell. Callers read the two public
 * fields after the dialog ends with OK, and the number can be preset before it opens. Removing old
 * files acts at once through the callback and does not close the dialog.
 */
#include "app/archive/viewers/CDlgAddAttachment.h"

#include "app/dialogs/StorableInput.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/archive/viewers/CDlgUploadAttachment.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

#include <QMouseEvent>

namespace {

constexpr int kNumber = 1156;
constexpr int kRemove = 1003;

} // namespace

CDlgAddAttachment::CDlgAddAttachment(QWidget* parent) : CSkinDialog(IDD_DLG_ADD_ATTACHMENT, parent) {
    RegisterNewArchiveTemplates();
    m_strCaption = "添加附件...";
}

CDlgAddAttachment::~CDlgAddAttachment() = default;

bool CDlgAddAttachment::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_BROWSE, &m_btnBrowse);
    SubclassDlgItem(kRemove, &m_btnRemove);
    SetDlgItemText(kNumber, m_strNumber);
    // Captured before the first click or paint that uses the boxes.
    m_boxes.Capture(*this);
    OnCommandId(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommandId(kRemove, [this] { OnRemoveOldFiles(); });
    return true;
}

void CDlgAddAttachment::OnDrawExtra(gdi::Dc& dc) {
    CSkinDialog::OnDrawExtra(dc);
    m_boxes.Draw(dc);
}

void CDlgAddAttachment::mousePressEvent(QMouseEvent* event) {
    if (m_boxes.Click({event->pos().x(), event->pos().y()})) {
        // Only the boxes' area is repainted, and the press still goes on to the base dialog.
        const gdi::Rect r = m_boxes.Bounds();
        update(r.left, r.top, r.Width(), r.Height());
    }
    CSkinDialog::mousePressEvent(event);
}

void CDlgAddAttachment::OnBrowse() {
    ui::FileDialogRequest request;
    request.title = "请选择一个上传文件";
    // The ticked file type decides which files are offered. A cancelled choice leaves the earlier
    // path as it was.
    request.filter = AttachmentFilter(m_boxes.m_nType);
    if (auto choice = ui::RunFileDialog(request, this)) {
        m_strFilePath = choice->path;
        SetDlgItemText(IDC_FILE_PATH, m_strFilePath);
    }
}

void CDlgAddAttachment::OnRemoveOldFiles() {
    if (m_removeOldFiles) {
        m_removeOldFiles();
    }
    SetDlgItemText(kNumber, "");
    ui::MessageBox("成功删除原有文件！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
}

void CDlgAddAttachment::OnOK() {
    // A refused number keeps the dialog open with both fields unchanged.
    if (!CheckStorableInput(*this, {{kNumber, "文号"}})) {
        return;
    }
    // Read back from the controls, so the text standing there at OK is what counts, not the last
    // browsed file.
    m_strFilePath = GetDlgItemText(IDC_FILE_PATH);
    m_strNumber = GetDlgItemText(kNumber);
    CSkinDialog::OnOK();
}
