#pragma once

#include "app/archive/images/ImageEntryPoints.h"

class CVELMApp;
extern CVELMApp theApp;

// The dialogs and viewers that clicks on form cells open: the image windows, the two attachment dialogs,
// the PDF and Office viewers and the office checks.
class ArchiveCellDialogs : public ImageCellDialogs {
public:
    explicit ArchiveCellDialogs(CVELMApp& app = theApp);

    std::optional<forms::UploadChoice> UploadAttachment() override;
    std::optional<forms::AddAttachmentChoice> AddAttachment(const std::function<void()>& removeOldFiles) override;
    void OpenPdfViewer(const std::string& fileId, const std::string& pendingFile) override;
    void OpenOfficeViewer(const std::string& fileId, const std::string& pendingFile) override;

protected:
    std::string DoCheckExcelInstalled() override;
    std::string DoCheckWordInstalled() override;

private:
    CVELMApp& m_app;
};
