#include "platform/office/viewer/OfficeViewer.h"

#include "platform/office/ConversionCache.h"
#include "platform/office/DocumentConverter.h"
#include "platform/pdf/PdfViewer.h"
#include "platform/sys/DesktopOpen.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WorkRunner.h"

#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace office {

namespace {

// A save in the office program writes several times; the document is shown again once it settles.
constexpr int kSettleMilliseconds = 800;
constexpr const char* kOpening = "正在打开文件，请耐心等待...";
std::string g_cacheFolder;

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsSpreadsheet(const std::string& path) {
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == "xls" || extension == "xlsx" || extension == "ods" || extension == "csv" || extension == "et";
}

long long ModificationStamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec + info.st_size;
}

// Copies the file to the target through a temporary name beside it, so that the target is either the old
// file or the whole new one.
bool CopyAtomically(const std::string& from, const std::string& to) {
    sys::ReplacementFile copy(to);
    return copy.Open() && copy.WriteFileOf(from) && copy.Commit();
}

bool Flag(const std::string& text) {
    return text != "0" && text != "false" && text != "FALSE";
}

} // namespace

OfficeViewer::OfficeViewer(ui::WorkRunner& runner, QWidget* parent) : QWidget(parent), m_runner(runner) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(6, 3, 6, 3);
    m_title = new QLabel(m_bar);
    m_edit = new QPushButton(QString::fromUtf8(kEditCaption), m_bar);
    m_edit->setVisible(false);
    m_edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar->addWidget(m_title, 1);
    bar->addStretch();
    bar->addWidget(m_edit);
    layout->addWidget(m_bar);
    m_pages = new pdf::PdfViewer(this);
    m_pages->ShowTitleBar(false);
    m_pages->ShowBookmark(false);
    layout->addWidget(m_pages, 1);
    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMilliseconds);
    connect(m_edit, &QPushButton::clicked, this, [this] { EditInOfficeProgram(); });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, [this] { OnWorkingCopyChanged(); });
}

OfficeViewer::~OfficeViewer() {
    Close();
}

bool OfficeViewer::Open(const std::string& path, bool readOnly, const std::string& name) {
    std::string error;
    const bool shown = Load(path, readOnly, error);
    const std::string shownName = name.empty() ? FileNameOf(path) : name;
    if (IsOpen()) {
        m_title->setText(QString::fromStdString(shownName));
    }
    if (shown) {
        return true;
    }
    // Which failure it was (a missing office program, its time limit, a damaged file) tells the clerk whether
    // opening it again can help.
    ui::MessageBox(std::string(kConversionFailed) + "\r\n" + shownName + "\r\n" + error, "提示",
                   ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

bool OfficeViewer::Fail(Failure failure, std::string reason, std::string& error) {
    m_failure = failure;
    m_strError = std::move(reason);
    error = m_strError;
    return false;
}

bool OfficeViewer::Load(const std::string& path, bool readOnly, std::string& error) {
    Close();
    m_failure = Failure::None;
    m_strOutput.clear();
    // The copy lies in this program's own working folder, which no other running program empties.
    const std::string root = sys::InstanceFolder(sys::kProgramFolderName);
    if (root.empty()) {
        return Fail(Failure::Folder, "程序的工作文件夹无法建立", error);
    }
    m_strFolder = root + "office-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string copy = m_strFolder + "/" + FileNameOf(path);
    bool made = false;
    bool copied = false;
    bool sourceUnread = false;
    int copyError = 0;
    // A document of many megabytes on a slow disk or share takes its time to copy.
    m_runner.Run(kOpening, true, [&](ui::WorkMonitor&) {
        std::error_code ec;
        made = std::filesystem::create_directories(m_strFolder + "/pdf", ec) && !ec &&
               std::filesystem::create_directories(m_strFolder + "/snapshot", ec) && !ec;
        if (!made) {
            return;
        }
        sys::ReplacementFile file(copy);
        file.SetDurability(sys::Durability::WorkingFile);
        copied = file.Open() && file.WriteFileOf(path) && file.Commit();
        copyError = errno;
        sourceUnread = !copied && file.SourceUnread();
    });
    if (!copied) {
        const std::string folder = m_strFolder;
        std::error_code ec;
        std::filesystem::remove_all(m_strFolder, ec);
        m_strFolder.clear();
        if (!made) {
            return Fail(Failure::Folder, "文档的工作文件夹无法建立：" + folder, error);
        }
        // A full or read-only working folder is no fault of the document: the clerk must hear which it was.
        return sourceUnread
                   ? Fail(Failure::Copy, "文件无法读取：" + path, error)
                   : Fail(Failure::Folder, "文档的工作副本无法写入（" + sys::WriteErrorCause(copyError) + "）", error);
    }
    ::chmod(copy.c_str(), S_IRUSR | S_IWUSR);
    m_strWorkingCopy = copy;
    m_bReadOnly = readOnly;
    m_title->setText(QString::fromStdString(FileNameOf(path)));
    m_edit->setVisible(!readOnly);
    if (!readOnly) {
        WatchWorkingCopy();
    }
    if (!Refresh()) {
        error = m_strError;
        return false;
    }
    return true;
}

bool OfficeViewer::Refresh() {
    // The conversion keeps the window's events flowing: a save seen meanwhile is shown once it has ended,
    // never by a second conversion into the folder the first one writes.
    if (m_bRefreshing) {
        m_bRefreshPending = true;
        return false;
    }
    bool shown = false;
    do {
        m_bRefreshPending = false;
        m_bRefreshing = true;
        shown = ShowWorkingCopy();
        m_bRefreshing = false;
    } while (m_bRefreshPending && !m_strWorkingCopy.empty() && std::filesystem::exists(m_strWorkingCopy));
    return shown;
}

bool OfficeViewer::ShowWorkingCopy() {
    if (m_strWorkingCopy.empty()) {
        return false;
    }
    // The office program may save the working copy while it is converted: what is converted, keyed in the
    // cache and shown is one snapshot of its bytes. The stamp is taken first, so that a save during the
    // copy is seen as a change and shown after.
    m_shownStamp = ModificationStamp(m_strWorkingCopy);
    const std::string output = m_strFolder + "/pdf";
    const std::string snapshot = m_strFolder + "/snapshot/" + FileNameOf(m_strWorkingCopy);
    const std::string working = m_strWorkingCopy;
    const ConversionCache cache(g_cacheFolder.empty() ? ConversionCache::DefaultFolder() : g_cacheFolder);
    std::string shownPdf;
    std::string error;
    ConversionDetail detail;
    // Copying, hashing and the office program take seconds: away from the window thread, under the wait window.
    m_runner.Run(kOpening, true, [&](ui::WorkMonitor&) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(output, ec)) {
            std::filesystem::remove(entry.path(), ec);
        }
        if (!std::filesystem::copy_file(working, snapshot, std::filesystem::copy_options::overwrite_existing, ec) ||
            ec) {
            return;
        }
        const std::string key = ConversionCache::KeyOfFile(snapshot);
        // A document converted before shows at once; the shown file is a copy of the cached one, so that
        // the cache may let go of it while it is shown.
        if (const std::optional<std::string> cached = key.empty() ? std::nullopt : cache.Find(key)) {
            const std::string copy = output + "/" + key + ".pdf";
            if (std::filesystem::copy_file(*cached, copy, std::filesystem::copy_options::overwrite_existing, ec) &&
                !ec) {
                shownPdf = copy;
                std::filesystem::remove(snapshot, ec);
                return;
            }
        }
        std::vector<std::string> made;
        if (ConvertDocument(snapshot, output, "pdf", made, error, &detail)) {
            shownPdf = made.front();
            if (!key.empty()) {
                // Only the cache: a view it cannot keep is converted again next time.
                (void)cache.Put(key, shownPdf);
            }
        }
        std::filesystem::remove(snapshot, ec);
    });
    m_strError = error;
    m_strOutput = detail.output;
    if (shownPdf.empty()) {
        m_pages->CloseFile();
        switch (detail.failure) {
        case ConversionFailure::NoProgram:
            m_failure = Failure::NoProgram;
            break;
        case ConversionFailure::TimedOut:
            m_failure = Failure::TimedOut;
            break;
        case ConversionFailure::Unreadable:
            m_failure = Failure::Unreadable;
            break;
        default:
            m_failure = Failure::Folder;
            break;
        }
        if (m_strError.empty()) {
            m_strError = "文档的工作副本无法复制";
        }
        return false;
    }
    m_strShownPdf = shownPdf;
    if (!m_pages->Load(m_strShownPdf, {}, m_strError)) {
        m_failure = Failure::Unreadable;
        return false;
    }
    m_strError.clear();
    m_failure = Failure::None;
    return true;
}

void OfficeViewer::SetCacheFolder(const std::string& folder) {
    g_cacheFolder = folder;
}

void OfficeViewer::WatchWorkingCopy() {
    if (!m_watcher->files().isEmpty()) {
        m_watcher->removePaths(m_watcher->files());
    }
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_watcher->addPath(QString::fromStdString(m_strFolder));
    m_watcher->addPath(QString::fromStdString(m_strWorkingCopy));
}

void OfficeViewer::OnWorkingCopyChanged() {
    if (m_strWorkingCopy.empty()) {
        return;
    }
    // The office program saves by writing a new file and renaming it: watch the new one.
    if (!m_watcher->files().contains(QString::fromStdString(m_strWorkingCopy))) {
        m_watcher->addPath(QString::fromStdString(m_strWorkingCopy));
    }
    if (ModificationStamp(m_strWorkingCopy) != m_shownStamp && std::filesystem::exists(m_strWorkingCopy)) {
        Refresh();
    }
}

bool OfficeViewer::IsHeldByOfficeProgram() const {
    if (m_strWorkingCopy.empty()) {
        return false;
    }
    const std::string folder = FolderOf(m_strWorkingCopy);
    const std::string name = FileNameOf(m_strWorkingCopy);
    std::error_code ec;
    return std::filesystem::exists(folder + "/.~lock." + name + "#", ec) ||
           std::filesystem::exists(folder + "/~$" + name, ec);
}

bool OfficeViewer::Save(const std::string& path, bool overwrite, std::string& error) {
    error.clear();
    if (m_strWorkingCopy.empty() || path.empty()) {
        error = kNoDocument;
        return false;
    }
    if (IsHeldByOfficeProgram()) {
        error = kStillOpen;
        return false;
    }
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(path, ec)) {
        error = "文件已存在：" + path;
        return false;
    }
    if (!CopyAtomically(m_strWorkingCopy, path)) {
        error = "文档无法写入：" + path;
        return false;
    }
    return true;
}

void OfficeViewer::Close() {
    m_settle->stop();
    if (!m_watcher->files().isEmpty()) {
        m_watcher->removePaths(m_watcher->files());
    }
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_pages->CloseFile();
    if (!m_strFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strFolder, ec);
    }
    m_strFolder.clear();
    m_strWorkingCopy.clear();
    m_strShownPdf.clear();
    m_title->clear();
    m_edit->setVisible(false);
}

bool OfficeViewer::ActiveDocumentText(std::string& text, std::string& error) {
    text.clear();
    if (m_strWorkingCopy.empty()) {
        error = kNoDocument;
        return false;
    }
    bool extracted = false;
    const std::string copy = m_strWorkingCopy;
    ConversionDetail detail;
    m_runner.Run(kOpening, true, [&](ui::WorkMonitor&) {
        extracted = ExtractDocumentText(copy, IsSpreadsheet(copy), text, error, &detail);
    });
    m_strOutput = detail.output;
    return extracted;
}

bool OfficeViewer::EditInOfficeProgram() {
    return !m_strWorkingCopy.empty() && !m_bReadOnly && sys::OpenWithDesktop(m_strWorkingCopy);
}

void OfficeViewer::SetTitlebar(bool show) {
    m_bTitlebar = show;
    m_title->setVisible(show);
}

bool OfficeViewer::Invoke(const std::string& method, const std::vector<std::string>& arguments) {
    const auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
    if (method == "Open") {
        return !arguments.empty() && Open(arguments[0], Flag(argument(1)));
    }
    if (method == "Save") {
        std::string error;
        if (arguments.empty()) {
            return false;
        }
        if (!Save(arguments[0], Flag(argument(1)), error)) {
            ui::MessageBox(error, "提示", ui::MB_OK | ui::MB_ICONWARNING);
            return false;
        }
        return true;
    }
    if (method == "Close") {
        Close();
        return true;
    }
    if (method == "Titlebar" && !arguments.empty()) {
        SetTitlebar(Flag(arguments[0]));
        return true;
    }
    if (method == "Menubar" && !arguments.empty()) {
        SetMenubar(Flag(arguments[0]));
        return true;
    }
    // Accepted for the hosts that set them; the viewer has one look.
    if ((method == "ActivationPolicy" || method == "BorderStyle") && !arguments.empty()) {
        return true;
    }
    return false;
}

} // namespace office
