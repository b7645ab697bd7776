#pragma once

#include "common/file/FolderBrowser.h"

#include <QFileDialog>

class QLabel;

// The folder browser of the desktop: folders only, opening on the request's folder, with a status
// line under the list that shows the folder the selection points at.
class FolderBrowserDialog : public QFileDialog {
public:
    explicit FolderBrowserDialog(const FolderBrowseRequest& request);

    std::string StatusText() const;
    // Runs the dialog modally; the chosen folder, or nullopt when cancelled.
    std::optional<std::string> Run();

private:
    QLabel* m_status = nullptr;
};

// Installs the dialog as the presenter of CFuncFile::BrowseForFolder; done once at start-up.
void InstallFolderBrowserPresenter();
