#include "setup/CUninstaller.h"

#include "platform/ui/core/MessageBox.h"
#include "setup/DesktopEntries.h"
#include "setup/MimeAppsList.h"
#include "setup/PayloadResources.h"
#include "setup/RunningPrograms.h"
#include "setup/UninstallList.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace setup {
namespace {

constexpr const char* kVdqExtension = ".vdq";
constexpr const char* kNoticeTitle = "提示";

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// A plain absolute path: no "." or ".." part, no empty part.
bool IsPlainAbsolute(const std::string& path) {
    if (path.size() < 2 || path.front() != '/') {
        return false;
    }
    for (const auto& part : fs::path(path.substr(1))) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
    }
    return path.find("//") == std::string::npos && path.back() != '/';
}

} // namespace

CUninstaller::CUninstaller(std::string folder, InstallUi& ui)
    : m_folder(WithoutTrailingSlash(std::move(folder))), m_ui(ui) {}

bool CUninstaller::IsInsideFolder(const std::string& path) const {
    const std::string data = m_folder + "/" + kDataFolder;
    const auto startsWith = [&path](const std::string& prefix) {
        return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
    };
    return IsPlainAbsolute(path) && startsWith(m_folder) && path != data && !startsWith(data);
}

bool CUninstaller::MayRemoveFile(const std::string& path) const {
    if (IsInsideFolder(path)) {
        return true;
    }
    if (!IsPlainAbsolute(path)) {
        return false;
    }
    const std::string name = fs::path(path).filename().string();
    return name == kShortcutFileName || name == CFileTypeRegistrar::HandlerIdOf(kVdqExtension) ||
           name == CFileTypeRegistrar::PackageNameOf(kVdqExtension);
}

bool CUninstaller::MayRemoveFolder(const std::string& path) const {
    return IsInsideFolder(path);
}

bool CUninstaller::Run() {
    const std::string listPath = m_folder + "/" + kUninstallListName;
    const UninstallList list = UninstallList::Read(listPath);
    if (list.files.empty()) {
        m_ui.Inform("没有找到“" + m_folder + "”中的安装清单，无法卸载。", kNoticeTitle, ui::MB_ICONERROR);
        return false;
    }
    for (const char* program : {kMainProgramFile, kDataServiceFile}) {
        if (IsProgramRunningAt(m_folder + "/" + program)) {
            m_ui.Inform(std::string("检测到“") + (program == kMainProgramFile ? "VELM" : "VELM数据服务") +
                            "”在在运行，请关闭程序后再卸载！",
                        kNoticeTitle, ui::MB_ICONWARNING);
            return false;
        }
    }
    if (!m_ui.Confirm("确定要卸载VELM吗？数据文件夹data将保留。", "请确认")) {
        return false;
    }
    std::error_code error;
    for (const std::string& file : list.files) {
        if (MayRemoveFile(file) && !fs::is_directory(fs::symlink_status(file, error))) {
            fs::remove(file, error);
        }
    }
    for (const std::string& mimeApps : list.mimeDefaults) {
        if (IsPlainAbsolute(mimeApps) && fs::path(mimeApps).filename() == "mimeapps.list") {
            ReleaseDefaultEntry(mimeApps, CFileTypeRegistrar::MimeTypeOf(kVdqExtension),
                                CFileTypeRegistrar::HandlerIdOf(kVdqExtension));
        }
    }
    for (const std::string& mimeFolder : list.mimeDatabases) {
        if (IsPlainAbsolute(mimeFolder) && fs::is_directory(mimeFolder + "/packages", error)) {
            UpdateMimeDatabase(mimeFolder);
        }
    }
    // Deepest folders first; a folder that still holds something stays.
    std::vector<std::string> folders = list.folders;
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        if (MayRemoveFolder(folder)) {
            ::rmdir(folder.c_str());
        }
    }
    fs::remove(listPath, error);
    m_ui.Inform("VELM已卸载。数据文件夹“" + m_folder + "/" + kDataFolder + "”已保留。", kNoticeTitle,
                ui::MB_ICONINFORMATION);
    return true;
}

} // namespace setup
