#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {
class PageExportSource;
}

// An outside viewer in the archive window's right pane: Word and Excel documents and PDF files.
class ArchiveViewer {
public:
    virtual ~ArchiveViewer() = default;
    virtual QWidget* Widget() = 0;
    // "Open" (path, read-only "true"/"false"), "OpenFile" (path), "Save" (path, "true"); false on failure.
    virtual bool Invoke(const std::string& method, const std::vector<std::string>& arguments) = 0;
    // The document's text for the record's full text; false with the reason when it could not be taken.
    [[nodiscard]] virtual bool Text(std::string& text, std::string& error) {
        (void)error;
        text.clear();
        return true;
    }
};

// What other parts of the program bring to the archive window. A button or menu command whose dialog is
// missing stays disabled; without a viewer, Office and PDF records cannot be opened.
struct ArchiveWindowHooks {
    // The viewer of the kind (2 Excel, 3 Word, 4 PDF) as a child of the window, or null.
    std::function<std::unique_ptr<ArchiveViewer>(int kind, QWidget* parent)> createViewer;
    // The manual warning's reason dialog, starting from the present reason; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& reason)> runManualWarning;
    // "生成图象": the page-image dialog over the form view.
    std::function<int(forms::PageExportSource& pages)> runMakeImages;
    // "生成离线档案": the offline archive dialog.
    std::function<int()> runMakeOffline;
};

ArchiveWindowHooks& ArchiveWindowExt();
