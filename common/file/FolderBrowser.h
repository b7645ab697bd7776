#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// The folder browser behind CFuncFile::BrowseForFolder. This library shows no window: the GUI layer
// installs the presenter that does (common/widgets, InstallFolderBrowserPresenter), tests install a
// FolderBrowserSeam. Without either, nothing is chosen.
struct FolderBrowseRequest {
    QWidget* owner = nullptr;
    std::string title;
    std::string initialFolder; // empty: the browser's own start
    bool statusLine = false;   // show the folder under the selection in a status line
};

// The chosen folder, or nullopt when the user cancelled.
using FolderBrowserPresenter = std::function<std::optional<std::string>(const FolderBrowseRequest&)>;

void SetFolderBrowserPresenter(FolderBrowserPresenter presenter);
std::optional<std::string> BrowseFolder(const FolderBrowseRequest& request);

// While alive, answers every browse with the queued answers in order (nullopt, a cancel, when the
// queue is empty) and records the requests. Seams nest; the innermost wins.
class FolderBrowserSeam {
public:
    FolderBrowserSeam();
    ~FolderBrowserSeam();
    FolderBrowserSeam(const FolderBrowserSeam&) = delete;
    FolderBrowserSeam& operator=(const FolderBrowserSeam&) = delete;

    void QueueAnswer(std::optional<std::string> folder);
    const std::vector<FolderBrowseRequest>& Requests() const { return m_requests; }

private:
    friend std::optional<std::string> BrowseFolder(const FolderBrowseRequest&);
    std::optional<std::string> Answer(const FolderBrowseRequest& request);

    std::vector<std::optional<std::string>> m_answers;
    std::vector<FolderBrowseRequest> m_requests;
    FolderBrowserSeam* m_outer = nullptr;
};
