#include "app/archive/viewers/ArchiveViewerHost.h"

#include "app/work/LongWork.h"
#include "org/context/CArchiveContext.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"

#include <QRect>
#include <QWidget>

ArchiveViewerHost::ArchiveViewerHost(QWidget* pane) : m_pPane(pane) {}

ArchiveViewerHost::~ArchiveViewerHost() {
    CloseViewer();
}

QWidget* ArchiveViewerHost::CreateByProgId(const std::string& progId) {
    if (progId == kOfficeProgId) {
        m_pOffice = new office::OfficeViewer(LongWork::Runner(), m_pPane);
        return m_pOffice;
    }
    if (progId == kPdfProgId) {
        m_pPdf = new pdf::PdfViewer(m_pPane);
        return m_pPdf;
    }
    return nullptr;
}

bool ArchiveViewerHost::CreateViewerControl(int kind) {
    switch (kind) {
    case kArchiveForm:
    case kArchiveScan:
        CloseViewer();
        m_nKind = kind;
        return false;
    case kArchiveExcel:
    case kArchiveWord: {
        CloseViewer();
        m_nKind = kind;
        CreateByProgId(kOfficeProgId);
        m_pOffice->Invoke("ActivationPolicy", {"1"});
        m_pOffice->Invoke("Menubar", {"false"});
        m_pOffice->Invoke("Titlebar", {"false"});
        m_pOffice->Invoke("BorderStyle", {"0"});
        m_pOffice->show();
        return true;
    }
    case kArchivePdf:
        CloseViewer();
        m_nKind = kind;
        CreateByProgId(kPdfProgId);
        for (const char* call : {"ShowStatusBar", "ShowBookmark", "ShowTitleBar"}) {
            m_pPdf->Invoke(call, {"0"});
        }
        m_pPdf->show();
        return true;
    default:
        return false;
    }
}

bool ArchiveViewerHost::InvokeViewer(const std::string& method, const std::vector<std::string>& arguments) {
    if (m_pOffice != nullptr) {
        return m_pOffice->Invoke(method, arguments);
    }
    if (m_pPdf != nullptr) {
        return m_pPdf->Invoke(method, arguments);
    }
    return false;
}

bool ArchiveViewerHost::ViewerText(std::string& text, std::string& error) {
    text.clear();
    return m_pOffice == nullptr || m_pOffice->ActiveDocumentText(text, error);
}

void ArchiveViewerHost::CloseViewer() {
    if (m_pOffice != nullptr) {
        m_pOffice->Invoke("Close", {});
        delete m_pOffice.data();
        m_pOffice.clear();
    }
    if (m_pPdf != nullptr) {
        m_pPdf->Invoke("CloseFile", {});
        delete m_pPdf.data();
        m_pPdf.clear();
    }
}

QWidget* ArchiveViewerHost::Viewer() const {
    if (m_pOffice != nullptr) {
        return m_pOffice.data();
    }
    return m_pPdf.data();
}

void ArchiveViewerHost::SetGeometry(const QRect& rect) {
    if (QWidget* viewer = Viewer()) {
        viewer->setGeometry(rect);
    }
}
