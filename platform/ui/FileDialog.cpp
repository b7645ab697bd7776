/*
 * Runs the open and save dialogs and remembers, for the life of the process, the folder of the
 * last chosen file. RunFileDialog turns a request into a QFileDialog, with ParseFilter translating
 * the filter string, and gives back the path and filter index, or nothing on cancel. While a
 * FileDialogSeam is alive it records the request and answers from its queue, and no dialog is
 * shown.
 */
#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ui {

namespace {

FileDialogSeam* g_seam = nullptr;
QString g_lastFolder;

} // namespace

QString FileDialogStartFolder() {
    // The remembered folder may have been removed since, so it is checked at each use.
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir()) {
        return g_lastFolder;
    }
    return DocumentsFolder();
}

// Has to run before the first QSettings object is made, as Qt expects paths to be set by then.
void KeepToolkitStateOffDisk() {
    // A place no file can be made in: the toolkit's settings read as empty and are never written.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFileDialogFolder(const QString& chosenFile) {
    if (!chosenFile.isEmpty()) {
        g_lastFolder = QFileInfo(chosenFile).absolutePath();
    }
}

std::vector<QString> ParseFilter(std::string_view filter) {
    std::vector<QString> names;
    std::vector<std::string> parts;
    std::string current;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last part need not be closed by a bar.
    if (!current.empty()) {
        parts.push_back(current);
    }
    // Parts go in pairs of name and pattern, and a last part without a partner is dropped. "JPEG
    // (*.jpg)|*.jpg;*.jpe" becomes "JPEG (*.jpg *.jpe)": the name is cut at its bracket so that
    // the patterns do not appear twice.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // Qt lists patterns by blanks inside the brackets: "*.jpg;*.jpe" becomes "*.jpg *.jpe".
        QString patterns = QString::fromStdString(parts[i + 1]).replace(';', ' ').simplified();
        names.push_back(QString::fromStdString(parts[i]).section('(', 0, 0).trimmed() + " (" + patterns + ")");
    }
    return names;
}

std::optional<FileChoice> RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    if (FileDialogSeam* seam = g_seam) {
        seam->m_requests.push_back(request);
        // An empty queue counts as the user cancelling.
        if (seam->m_answers.empty()) {
            return std::nullopt;
        }
        std::optional<FileChoice> answer = seam->m_answers.front();
        seam->m_answers.erase(seam->m_answers.begin());
        return answer;
    }
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const std::vector<QString> names = ParseFilter(request.filter);
    QStringList list;
    for (const QString& n : names) {
        list << n;
    }
    if (!list.isEmpty()) {
        dialog.setNameFilters(list);
    }
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    const QString fileName = QString::fromStdString(request.fileName);
    // An absolute name brings its own folder; an empty or relative one starts in the remembered
    // folder.
    if (!QFileInfo(fileName).isAbsolute()) {
        dialog.setDirectory(FileDialogStartFolder());
    }
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    FileChoice choice;
    RememberFileDialogFolder(dialog.selectedFiles().front());
    choice.path = dialog.selectedFiles().front().toStdString();
    const int index = static_cast<int>(list.indexOf(dialog.selectedNameFilter()));
    // The index counts from 1: the second filter is found at 1 and gives 2. A filter that is not
    // in the list gives 1.
    choice.filterIndex = index < 0 ? 1 : index + 1;
    return choice;
}

FileDialogSeam::FileDialogSeam() : m_outer(g_seam) {
    g_seam = this;
}

FileDialogSeam::~FileDialogSeam() {
    // Seams nest as a stack, so the inner one must be destroyed first.
    if (g_seam == this) {
        g_seam = m_outer;
    }
}

void FileDialogSeam::QueueAnswer(std::optional<FileChoice> answer) {
    m_answers.push_back(std::move(answer));
}

} // namespace ui
