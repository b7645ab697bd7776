/*
 * Runs the modal dialogs behind clicks on form cells and hands their results back as plain values.
 * An attachment dialog that ends in anything but OK yields an empty optional, so the caller can
 * tell a cancelled dialog from fields left blank. The viewers return no result, and control comes
 * back once they are closed.
 */
#include "app/archive/viewers/ArchiveCellDialogs.h"

#include "app/archive/viewers/CDlgAddAttachment.h"
#include "app/archive/viewers/CDlgOfficeViewer.h"
#include "app/archive/viewers/CDlgPdfViewer.h"
#include "app/archive/viewers/CDlgUploadAttachment.h"
#include "app/office/OfficeCheck.h"
#include "app/shell/CVELMApp.h"

ArchiveCellDialogs::ArchiveCellDialogs(CVELMApp& app) : ImageCellDialogs(app.m_archiveSession), m_app(app) {}

std::optional<forms::UploadChoice> ArchiveCellDialogs::UploadAttachment() {
    CDlgUploadAttachment dialog;
    if (dialog.DoModal() != ui::IDOK) {
        return std::nullopt;
    }
    return forms::UploadChoice{dialog.m_strFilePath, dialog.m_strRemark, dialog.m_strDate};
}

std::optional<forms::AddAttachmentChoice>
ArchiveCellDialogs::AddAttachment(const std::function<void()>& removeOldFiles) {
    CDlgAddAttachment dialog;
    // Runs while the dialog is still open, so files removed through it are not restored when
    // nullopt is returned.
    dialog.m_removeOldFiles = removeOldFiles;
    if (dialog.DoModal() != ui::IDOK) {
        return std::nullopt;
    }
    return forms::AddAttachmentChoice{dialog.m_strNumber, dialog.m_strFilePath};
}

void ArchiveCellDialogs::OpenPdfViewer(const std::string& fileId, const std::string& pendingFile) {
    CDlgPdfViewer dialog(nullptr, m_app);
    // Both fields have to be set before DoModal, which returns only after the viewer has ended.
    dialog.m_strFileId = fileId;
    dialog.m_strFilePath = pendingFile;
    dialog.DoModal();
}

void ArchiveCellDialogs::OpenOfficeViewer(const std::string& fileId, const std::string& pendingFile) {
    CDlgOfficeViewer dialog(nullptr, m_app);
    dialog.m_strFileId = fileId;
    dialog.m_strFilePath = pendingFile;
    dialog.DoModal();
}

std::string ArchiveCellDialogs::DoCheckExcelInstalled() {
    // The :: reaches the global function, past any class member of that name.
    return ::CheckExcelInstalled();
}

std::string ArchiveCellDialogs::DoCheckWordInstalled() {
    return ::CheckWordInstalled();
}
