#pragma once

#include <string>
#include <vector>

// The window that hosts a form view (the archive window): it shows Office and PDF records in its viewer,
// carries the warning mark and the auto-scroll button. The view calls back into it; without a host the
// defaults answer as a window that has no viewer.
class ReportViewOwner {
public:
    virtual ~ReportViewOwner() = default;

    // Sets up the pane for the record's kind (0 form, 1 scanned, 2 Excel, 3 Word, 4 PDF); true when the
    // viewer that the kind needs exists.
    virtual bool CreateViewerControl(int kind) {
        (void)kind;
        return false;
    }
    // Calls a method of the hosted viewer: "Open" (path, read-only "true" or "false") of the Office
    // viewer, "OpenFile" (path) of the PDF viewer, "Save" (path, "true") of the Office viewer. False
    // when there is no viewer or the call failed.
    virtual bool InvokeViewer(const std::string& method, const std::vector<std::string>& arguments) {
        (void)method;
        (void)arguments;
        return false;
    }
    // The text of the Office document the viewer shows, for the record's full text: a workbook's used
    // values sheet by sheet, row by row, or a document's text. False with the reason when the office
    // program could not give it.
    [[nodiscard]] virtual bool ViewerText(std::string& text, std::string& error) {
        (void)error;
        text.clear();
        return true;
    }
    virtual void RefreshWarningMark() {}
    virtual void ClearAutoScrollCheck() {}
};
