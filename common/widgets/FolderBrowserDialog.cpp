/*
 * Builds a directory-only Qt file dialog from a request, runs it modally and turns the outcome
 * into an optional path. The constructor does all the set-up, so the status label exists only if
 * the request asked for it. The installed presenter makes a fresh dialog for every request, and
 * nothing carries over between runs.
 */
#include "common/widgets/FolderBrowserDialog.h"

#include "platform/ui/FileDialog.h"

#include <QGridLayout>
#include <QLabel>

FolderBrowserDialog::FolderBrowserDialog(const FolderBrowseRequest& request)
    : QFileDialog(request.owner, QString::fromStdString(request.title)) {
    // The desktop's own dialog has no room for a status line.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::LookIn, "查找范围:");
    setLabelText(QFileDialog::FileName, "文件夹:");
    setLabelText(QFileDialog::FileType, "文件类型:");
    setLabelText(QFileDialog::Accept, "确定");
    setLabelText(QFileDialog::Reject, "取消");
    // Where the file dialogs open, when the caller has no folder of its own.
    setDirectory(request.initialFolder.empty() ? ui::FileDialogStartFolder()
                                               : QString::fromStdString(request.initialFolder));
    if (request.statusLine) {
        m_status = new QLabel(this);
        m_status->setText(directory().absolutePath());
        // The label gets a new row below the last one, across all columns. Without a grid layout
        // it stays a child of the dialog but is not laid out.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addWidget(m_status, grid->rowCount(), 0, 1, grid->columnCount());
        }
        // One signal follows the highlighted entry, the other a move into a folder, so both feed
        // the label.
        auto show = [this](const QString& path) { m_status->setText(path); };
        connect(this, &QFileDialog::currentChanged, this, show);
        connect(this, &QFileDialog::directoryEntered, this, show);
    }
}

std::string FolderBrowserDialog::StatusText() const {
    return m_status != nullptr ? m_status->text().toStdString() : std::string();
}

std::optional<std::string> FolderBrowserDialog::Run() {
    // An accepted dialog with no selection counts as cancelled, which keeps front() off an empty
    // list.
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return selectedFiles().front().toStdString();
}

void InstallFolderBrowserPresenter() {
    SetFolderBrowserPresenter([](const FolderBrowseRequest& request) { return FolderBrowserDialog(request).Run(); });
}
