/*
 * Shows a Word or Excel attachment in an embedded office viewer. The base class calls the three
 * overrides to make the viewer, open the file and let it go, while this class paints the frame
 * around it.
 */
#include "app/archive/viewers/CDlgOfficeViewer.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "platform/gdi/Dc.h"
#include "platform/office/viewer/OfficeViewer.h"

namespace {

constexpr int kLineTop = 34;

} // namespace

CDlgOfficeViewer::CDlgOfficeViewer(QWidget* parent, CVELMApp& app)
    : CDlgAttachmentViewer(IDD_DLG_OFFICE_VIEWER, parent, app) {}

QWidget* CDlgOfficeViewer::CreateViewer() {
    m_pViewer = new office::OfficeViewer(LongWork::Runner(), this);
    m_pViewer->Invoke("ActivationPolicy", {"1"});
    m_pViewer->Invoke("Menubar", {"false"});
    m_pViewer->Invoke("Titlebar", {"false"});
    m_pViewer->Invoke("BorderStyle", {"0"});
    return m_pViewer;
}

bool CDlgOfficeViewer::OpenFile(const std::string& path, const std::string& name) {
    return m_pViewer->Open(path, true, name);
}

void CDlgOfficeViewer::ReleaseViewer() {
    // Null until CreateViewer has run, so a release before that does nothing.
    if (m_pViewer != nullptr) {
        m_pViewer->Close();
    }
}

void CDlgOfficeViewer::OnPaint(gdi::Dc& dc) {
    dc.FillSolidRect({0, kLineTop, width(), kBand}, m_app.m_crTheme);
    dc.FillSolidRect({0, kBand, width(), height()}, gdi::RGB(255, 255, 255));
}
