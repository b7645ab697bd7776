#pragma once

class QWidget;

#include <string>
#include <vector>

// The window that hosts a form view (the archive window): it shows Office and PDF records in its viewer,
// carries the warning mark and the auto-scroll button. The view calls back into it; without a host the
// defaults answer as a window that has no viewer. The calls that can fail are plain ones over protected hooks:
// a compiler does not look through a virtual call for a dropped result.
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
    // with the reason, in the clerk's words, when there is no viewer or the call failed.
    [[nodiscard]] bool InvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                    std::string& error) {
        error.clear();
        return DoInvokeViewer(method, arguments, error);
    }
    // The text of the Office document the viewer shows, for the record's full text: a workbook's used
    // values sheet by sheet, row by row, or a document's text. False with the reason when there is no document
    // or the office program could not give it.
    [[nodiscard]] bool ViewerText(std::string& text, std::string& error) {
        text.clear();
        error.clear();
        return DoViewerText(text, error);
    }
    // Whether the viewer holds a document that a save can store, also one it could not show.
    virtual bool ViewerHoldsDocument() const { return false; }
    virtual void RefreshWarningMark() {}
    virtual void ClearAutoScrollCheck() {}
    // A store of the view's record ended, stored or not: the warnings it may have set are shown again.
    virtual void RecordStoreEnded() {}
    // The archive remark dialog, which puts the edited remark into the current-archive context and marks the
    // archive modified; without it the view's remark command is disabled.
    virtual bool CanEditRemark() const { return false; }
    virtual void EditRemark(QWidget* parent) { (void)parent; }

protected:
    [[nodiscard]] virtual bool DoInvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                              std::string& error) {
        (void)method;
        (void)arguments;
        error = "没有文档查看器";
        return false;
    }
    [[nodiscard]] virtual bool DoViewerText(std::string& text, std::string& error) {
        (void)text;
        error = "没有文档查看器";
        return false;
    }
};
