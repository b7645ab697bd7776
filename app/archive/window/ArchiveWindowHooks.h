#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WindowServices;

namespace forms {
class PageExportSource;
}

// An outside viewer in the archive window's right pane: Word and Excel documents and PDF files. Its calls that can
// fail are plain ones over protected hooks, which a compiler looks through for a dropped result.
class ArchiveViewer {
public:
    virtual ~ArchiveViewer() = default;
    virtual QWidget* Widget() = 0;
    // Whether it holds a document that a save can store, also one it could not show.
    virtual bool HoldsDocument() const { return false; }
    // "Open" (path, read-only "true"/"false"), "OpenFile" (path), "Save" (path, "true"); false with the reason, in
    // the clerk's words, on failure.
    [[nodiscard]] bool Invoke(const std::string& method, const std::vector<std::string>& arguments,
                              std::string& error) {
        error.clear();
        return DoInvoke(method, arguments, error);
    }
    // The document's text for the record's full text; false with the reason when it could not be taken.
    [[nodiscard]] bool Text(std::string& text, std::string& error) {
        text.clear();
        error.clear();
        return DoText(text, error);
    }

protected:
    [[nodiscard]] virtual bool DoInvoke(const std::string& method, const std::vector<std::string>& arguments,
                                        std::string& error) = 0;
    [[nodiscard]] virtual bool DoText(std::string& text, std::string& error) = 0;
};

// What other parts of the program bring to the archive window; the program fills one and the window's
// opener hands it in. A button or menu command whose dialog is missing stays disabled; without a viewer,
// Office and PDF records cannot be opened.
struct ArchiveWindowHooks {
    // The viewer of the kind (2 Excel, 3 Word, 4 PDF) as a child of the window, or null.
    std::function<std::unique_ptr<ArchiveViewer>(int kind, QWidget* parent)> createViewer;
    // The manual warning's reason dialog, starting from the present reason; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& reason)> runManualWarning;
    // "生成图象": the page-image dialog over the form view.
    std::function<int(forms::PageExportSource& pages)> runMakeImages;
    // "生成离线档案": the offline archive dialog, for the main window's selected person.
    std::function<int(WindowServices&)> runMakeOffline;
    // The archive remark dialog: it puts the edited remark into the current-archive context and marks the
    // archive modified itself. Without it the form view's remark command is disabled.
    std::function<int(QWidget* parent)> editArchiveRemark;
};
