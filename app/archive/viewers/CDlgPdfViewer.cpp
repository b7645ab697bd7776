/*
 * Shows a PDF attachment in an embedded viewer with its status bar, bookmarks and title bar
 * switched off; the base class drives it through the three overrides.
 */
#include "app/archive/viewers/CDlgPdfViewer.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "platform/pdf/PdfViewer.h"

CDlgPdfViewer::CDlgPdfViewer(QWidget* parent, CVELMApp& app) : CDlgAttachmentViewer(IDD_DLG_PDF_VIEWER, parent, app) {}

QWidget* CDlgPdfViewer::CreateViewer() {
    m_pViewer = new pdf::PdfViewer(this);
    for (const char* call : {"ShowStatusBar", "ShowBookmark", "ShowTitleBar"}) {
        m_pViewer->Invoke(call, {"0"});
    }
    return m_pViewer;
}

bool CDlgPdfViewer::OpenFile(const std::string& path, const std::string& name) {
    return m_pViewer->OpenFile(path, "", name);
}

void CDlgPdfViewer::ReleaseViewer() {
    // Null until CreateViewer has run.
    if (m_pViewer != nullptr) {
        m_pViewer->CloseFile();
    }
}
