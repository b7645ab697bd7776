#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace Poppler {
class Document;
}

// The PDF viewer that archive windows and attachment viewers host: the pages one below the other at
// 100 %, a title line with the file name, the outline on the left and a status line with the page.
// Hosts call it by name with text arguments (see Invoke); calls they make often have members too.
namespace pdf {

class PageCanvas;

class PdfViewer : public QWidget {
public:
    static constexpr const char* kOpenFailed = "无法打开该PDF文件！";

    explicit PdfViewer(QWidget* parent = nullptr);
    ~PdfViewer() override;

    // Opens the file; a damaged or protected file (a wrong or missing password) shows kOpenFailed, the
    // file's name and why, and leaves the viewer empty. The name is the document's own (an attachment's stored
    // name when the path is a copy of it); empty, the file's.
    [[nodiscard]] bool OpenFile(const std::string& path, const std::string& password = {},
                                const std::string& name = {});
    // The same without a message: false and the reason.
    [[nodiscard]] bool Load(const std::string& path, const std::string& password, std::string& error);
    void CloseFile();
    bool IsOpen() const { return m_document != nullptr; }
    const std::string& FilePath() const { return m_strPath; }
    int PageCount() const;

    void ShowStatusBar(bool show);
    void ShowBookmark(bool show);
    void ShowTitleBar(bool show);
    bool IsStatusBarShown() const { return m_bStatusBar; }
    bool IsBookmarkShown() const { return m_bBookmark; }
    bool IsTitleBarShown() const { return m_bTitleBar; }

    // Calls a method by name, every argument as text: "OpenFile" (path [, password]), "CloseFile",
    // "ShowStatusBar", "ShowBookmark", "ShowTitleBar" ("0" hides, anything else shows). False for an
    // unknown name, missing arguments or a failing call.
    bool Invoke(const std::string& method, const std::vector<std::string>& arguments);

    // One page as the viewer shows it at the zoom (1.0 = 100 %, 96 dots per inch); a null image for a
    // page that does not exist.
    QImage RenderPage(int index, double zoom = 1.0) const;
    // The page at the top of the visible area (0-based).
    int CurrentPage() const;
    void GoToPage(int index);

    static constexpr double kDotsPerInch = 96.0;

private:
    void FillOutline();
    void UpdateStatus();
    void UpdateVisibility();

    std::unique_ptr<Poppler::Document> m_document;
    std::string m_strPath;
    QLabel* m_title = nullptr;
    QTreeWidget* m_outline = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageCanvas* m_canvas = nullptr;
    QLabel* m_status = nullptr;
    bool m_bStatusBar = true;
    bool m_bBookmark = true;
    bool m_bTitleBar = true;
};

} // namespace pdf
