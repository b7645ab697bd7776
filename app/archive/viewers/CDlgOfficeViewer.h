#pragma once

#include "app/archive/viewers/CDlgAttachmentViewer.h"

namespace office {
class OfficeViewer;
}

// The Word and Excel attachment viewer: read-only, so nothing is edited that could not be stored.
class CDlgOfficeViewer : public CDlgAttachmentViewer {
public:
    explicit CDlgOfficeViewer(QWidget* parent = nullptr, CVELMApp& app = theApp);
    office::OfficeViewer* Viewer() const { return m_pViewer; }

protected:
    QWidget* CreateViewer() override;
    bool OpenFile(const std::string& path, const std::string& name) override;
    void ReleaseViewer() override;
    void OnPaint(gdi::Dc& dc) override;

private:
    office::OfficeViewer* m_pViewer = nullptr;
};
