/*
 * Keeps at most one document viewer in the pane when viewers are made through CreateViewerControl,
 * and passes calls made by name on to it. Changing the kind closes the old viewer before the new
 * one is created. Opening and saving go through typed calls that can report a reason; other
 * methods are handed to the viewer's own Invoke. The stored kind also chooses the document name
 * used in error messages.
 */
#include "app/archive/viewers/ArchiveViewerHost.h"

#include "app/work/LongWork.h"
#include "common/log/LogFile.h"
#include "org/context/CArchiveContext.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"

#include <QRect>
#include <QWidget>

namespace {
// The log lines of the office program's own output.
constexpr const char* kOfficeLogCode = "office";
} // namespace

ArchiveViewerHost::ArchiveViewerHost(QWidget* pane) : m_pPane(pane) {}

ArchiveViewerHost::~ArchiveViewerHost() {
    CloseViewer();
}

// Overwrites the pointer without closing what it held, so CreateViewerControl calls CloseViewer
// first. The new widget is a child of the pane and is not shown yet.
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
        // The kind is recorded although no viewer is made, so DisplayedKind follows forms and
        // scans too.
        m_nKind = kind;
        return false;
    case kArchiveExcel:
    case kArchiveWord: {
        CloseViewer();
        m_nKind = kind;
        CreateByProgId(kOfficeProgId);
        // Set before show, so that the viewer first appears with these settings applied.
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
        // An unknown kind leaves the present viewer and kind untouched, unlike forms and scans,
        // which also return false but close the viewer.
        return false;
    }
}

namespace {

const char* KindName(int kind) {
    switch (kind) {
    case kArchiveExcel:
        return "Excel";
    case kArchivePdf:
        return "PDF";
    default:
        return "Word";
    }
}

// Only these three spellings are false. A missing flag arrives as an empty string and therefore
// counts as true.
bool IsTrue(const std::string& flag) {
    return flag != "0" && flag != "false" && flag != "FALSE";
}

} // namespace

// Tries the typed Open, Save and OpenFile first, each needing its viewer and a non-empty path.
// Anything else, including these names with an empty path, falls through to the viewer's generic
// Invoke. The error text is written last, only when no viewer took the call.
bool ArchiveViewerHost::InvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                     std::string& error) {
    error.clear();
    const std::string path = arguments.empty() ? std::string() : arguments[0];
    const std::string flag = arguments.size() > 1 ? arguments[1] : std::string();
    if (m_pOffice != nullptr && method == "Open" && !path.empty()) {
        if (m_pOffice->Load(path, IsTrue(flag), error)) {
            return true;
        }
        // Logged under the path before the message is reworded, so the program's own output is
        // kept even when the clerk sees a general text.
        LogConverterOutput(path);
        using Failure = office::OfficeViewer::Failure;
        if (m_pOffice->LastFailure() == Failure::Unreadable) {
            // Replaces the viewer's reason; a missing program or a timeout below keeps it and adds
            // that the file cannot be shown. Other failures pass the reason on unchanged.
            error = std::string("文件已损坏或不是") + KindName(m_nKind) + "文档";
        } else if (m_pOffice->LastFailure() == Failure::NoProgram || m_pOffice->LastFailure() == Failure::TimedOut) {
            error += "，无法显示该文件";
        }
        return false;
    }
    if (m_pOffice != nullptr && method == "Save" && !path.empty()) {
        return m_pOffice->Save(path, IsTrue(flag), error);
    }
    if (m_pPdf != nullptr && method == "OpenFile" && !path.empty()) {
        // Here the second argument goes on as text, not as a truth value as with Office.
        if (m_pPdf->Load(path, flag, error)) {
            return true;
        }
        error = std::string("文件已损坏或不是") + KindName(m_nKind) + "文档";
        return false;
    }
    if (m_pOffice != nullptr && m_pOffice->Invoke(method, arguments)) {
        return true;
    }
    if (m_pPdf != nullptr && m_pPdf->Invoke(method, arguments)) {
        return true;
    }
    error = m_pOffice == nullptr && m_pPdf == nullptr ? "没有文档查看器" : "文档查看器不能执行“" + method + "”";
    return false;
}

bool ArchiveViewerHost::ViewerText(std::string& text, std::string& error) {
    text.clear();
    error.clear();
    if (m_pOffice == nullptr) {
        error = "没有文档查看器";
        return false;
    }
    if (m_pOffice->ActiveDocumentText(text, error)) {
        return true;
    }
    // No path is passed in here, so the log names the viewer's working copy instead.
    LogConverterOutput(m_pOffice->WorkingCopy());
    return false;
}

bool ArchiveViewerHost::HoldsDocument() const {
    return m_pOffice != nullptr && m_pOffice->IsOpen();
}

void ArchiveViewerHost::LogConverterOutput(const std::string& path) const {
    if (m_pOffice != nullptr && !m_pOffice->ConverterOutput().empty()) {
        // The office program's own words help whoever looks into it, not the clerk.
        WriteLogFileAside("办公软件未能处理 " + path + "：" + m_pOffice->ConverterOutput(), kOfficeLogCode);
    }
}

void ArchiveViewerHost::CloseViewer() {
    // The guarded pointer is already null when the pane went first and deleted its child, so the
    // viewer is not deleted twice. The document is closed before its viewer is deleted.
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
