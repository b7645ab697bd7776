#pragma once

#include "platform/office/viewer/OfficeViewer.h"
#include "platform/pdf/PdfViewer.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QRect;
class QWidget;

// The viewer of the archive window's right pane, owned by the window: the Office viewer for Excel and
// Word records, the PDF viewer for PDF records, none for forms. The window forwards the form view's
// calls (CreateViewerControl, InvokeViewer, ViewerText) here and calls CloseViewer when it closes.
class ArchiveViewerHost {
public:
    // The two names the window creates its viewers by.
    static constexpr const char* kOfficeProgId = "DSOFramer.FramerControl";
    static constexpr const char* kPdfProgId = "Foxit.FoxitReaderSDKCtrl.2";

    explicit ArchiveViewerHost(QWidget* pane);
    ~ArchiveViewerHost();
    ArchiveViewerHost(const ArchiveViewerHost&) = delete;
    ArchiveViewerHost& operator=(const ArchiveViewerHost&) = delete;

    // Sets up the pane for the kind: forms and scanned records close the viewer (false: no viewer);
    // Excel and Word get a new Office viewer, PDF a new PDF viewer with its status line, outline and
    // title hidden (true). The previous viewer is closed first.
    bool CreateViewerControl(int kind);
    // Calls the viewer by name with text arguments; false without a viewer, for an unknown name or a
    // failing call, with the reason in the clerk's words ("文件已损坏或不是Word文档" for a file the office
    // program makes nothing of; what it printed goes to the log).
    [[nodiscard]] bool InvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                    std::string& error);
    // The text of the Office document shown; false with the reason without one or when it cannot be taken.
    [[nodiscard]] bool ViewerText(std::string& text, std::string& error);
    // Whether the Office viewer holds a document (a copy it could not show included), which a save can store.
    bool HoldsDocument() const;
    // Closes the document ("Close" or "CloseFile") and removes the viewer.
    void CloseViewer();

    // The viewer widget (null while the form view is shown), the kind it shows, and its place.
    QWidget* Viewer() const;
    int DisplayedKind() const { return m_nKind; }
    void SetGeometry(const QRect& rect);
    // Creates a viewer by one of the two names; null for another name.
    QWidget* CreateByProgId(const std::string& progId);

    office::OfficeViewer* OfficeViewer() const { return m_pOffice; }
    pdf::PdfViewer* PdfViewer() const { return m_pPdf; }

private:
    void LogConverterOutput(const std::string& path) const;

    QWidget* m_pPane;
    // Guarded: a window that goes first takes its child viewer with it.
    QPointer<office::OfficeViewer> m_pOffice;
    QPointer<pdf::PdfViewer> m_pPdf;
    int m_nKind = 0;
};
