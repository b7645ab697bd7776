#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The open and save file dialogs of the system, with their filters written as the callers write them:
// "JPEG File (*.jpg)|*.jpg;|Windows Bitmap (*.bmp)|*.bmp|" (a label and its patterns, pair after pair).
// A test seam answers them instead of a user.
namespace ui {

struct FileChoice {
    std::string path;
    int filterIndex = 1; // 1 for the first filter, as the callers count
};

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string fileName;
};

// The filter's pairs as Qt writes name filters: "JPEG File (*.jpg)".
std::vector<QString> ParseFilter(std::string_view filter);

// Runs the dialog; nothing when the user cancels. It opens on the request's folder when its file name
// has one, else on FileDialogStartFolder.
std::optional<FileChoice> RunFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// The folder the file dialogs open on: the folder of the last file chosen in one of them during this run,
// else the user's documents folder (the home folder when there is none), never the current directory.
QString FileDialogStartFolder();
// The user's documents folder, or the home folder when there is none.
QString DocumentsFolder();
// Keeps the folder of a chosen file for the next dialog.
void RememberFileDialogFolder(const QString& chosenFile);

// The toolkit's own dialogs (the file dialogs, the folder browser) keep no state of theirs (sidebar, history,
// view) on disk: they would write it, and wait for the disk to take it, on the window thread each time one
// closes. The program's dialogs open on the program's own folders (FileDialogStartFolder). Called once at
// start, before the first dialog.
void KeepToolkitStateOffDisk();

// Test seam: while alive, queued answers are returned in order (a cancel when none is left) and every
// request is recorded. Seams nest; the innermost wins.
class FileDialogSeam {
public:
    FileDialogSeam();
    ~FileDialogSeam();
    FileDialogSeam(const FileDialogSeam&) = delete;
    FileDialogSeam& operator=(const FileDialogSeam&) = delete;

    void QueueAnswer(std::optional<FileChoice> answer);
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

private:
    friend std::optional<FileChoice> RunFileDialog(const FileDialogRequest&, QWidget*);
    std::vector<std::optional<FileChoice>> m_answers;
    std::vector<FileDialogRequest> m_requests;
    FileDialogSeam* m_outer = nullptr;
};

} // namespace ui
