/*
 * Declares the dialog that shows a PDF attachment; the base class drives it through the overrides,
 * and Viewer() returns null until CreateViewer has run.
 */
#pragma once

#include "app/archive/viewers/CDlgAttachmentViewer.h"

namespace pdf {
class PdfViewer;
}

// The PDF attachment viewer.
class CDlgPdfViewer : public CDlgAttachmentViewer {
public:
    explicit CDlgPdfViewer(QWidget* parent = nullptr, CVELMApp& app = theApp);
    pdf::PdfViewer* Viewer() const { return m_pViewer; }

protected:
    QWidget* CreateViewer() override;
    bool OpenFile(const std::string& path, const std::string& name) override;
    void ReleaseViewer() override;

private:
    pdf::PdfViewer* m_pViewer = nullptr;
};
