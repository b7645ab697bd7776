/*
 * Takes an installation apart by working through its uninstall list. Run reads the list, refuses
 * while a program of the folder is running, asks the user, stops and deletes the data service's
 * unit, and then deletes files, default-program entries and folders. The MayRemove checks stand
 * between the list and the disk: a path they turn down is passed over without a message. Trouble
 * up to the unit step ends the run at once, while later failures are collected and shown together.
 * The list file is deleted last, and only when nothing failed.
 */
#include "setup/CUninstaller.h"

#include "platform/ui/core/MessageBox.h"
#include "server/unit/ServiceUnit.h"
#include "setup/InstallLocations.h"
#include "setup/DesktopEntries.h"
#include "setup/MimeAppsList.h"
#include "setup/PayloadResources.h"
#include "setup/RunningPrograms.h"
#include "setup/UninstallList.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace setup {
namespace {

// Handler, package and MIME type names are all derived from this, so it has to equal the extension
// that was registered.
constexpr const char* kVdqExtension = ".vdq";
constexpr const char* kNoticeTitle = "提示";

// "/opt/VELM//" becomes "/opt/VELM", while "/" alone stays. The prefix tests below expect a
// separator right after the folder's name and would match nothing if the name itself ended in one.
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
    // Iterating a path folds repeated separators, so "/a//b" yields the same parts as "/a/b"; the
    // text search after the loop is what refuses it.
    for (const auto& part : fs::path(path.substr(1))) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
    }
    return path.find("//") == std::string::npos && path.back() != '/';
}

} // namespace

// Run reads both public members when it is called, so values put in after construction still take
// effect.
CUninstaller::CUninstaller(std::string folder, InstallUi& ui)
    : m_runServiceCommands(service_unit::RunCommands), m_machineUnit(InstallLocations::ForThisProcess().asRoot),
      m_folder(WithoutTrailingSlash(std::move(folder))), m_ui(ui) {}

bool CUninstaller::IsInsideFolder(const std::string& path) const {
    const std::string data = m_folder + "/" + kDataFolder;
    // The character after the prefix must be a separator, so "/opt/VELM2/x" is not inside
    // "/opt/VELM". The folder itself does not count as inside either, which keeps it from being
    // removed as a listed folder.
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
    // Outside the folder the file name alone decides, since these entries lie wherever the user's
    // settings put them: "VELM.desktop", "velm-vdq.desktop" and "velm-vdq.xml" pass.
    const std::string name = fs::path(path).filename().string();
    return name == kShortcutFileName || name == CFileTypeRegistrar::HandlerIdOf(kVdqExtension) ||
           name == CFileTypeRegistrar::PackageNameOf(kVdqExtension);
}

std::string CUninstaller::ServiceUnitPath() const {
    const std::string path = service_unit::UnitFolder(m_machineUnit) + "/" + service_unit::kUnitName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    // Another installation may own a unit of the same name, so the text has to name this folder
    // before the unit is touched. An unreadable unit counts as none.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return service_unit::IsUnitOf(text, m_folder) ? path : std::string();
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
    // Shows the message itself, so callers just return. The name in the message is picked by
    // comparing pointers, so pass the constants, not copies of their text.
    const auto running = [&](const char* program) {
        if (!IsProgramRunningAt(m_folder + "/" + program)) {
            return false;
        }
        m_ui.Inform(std::string("检测到“") + (program == kMainProgramFile ? "VELM" : "VELM数据服务") +
                        "”在在运行，请关闭程序后再卸载！",
                    kNoticeTitle, ui::MB_ICONWARNING);
        return true;
    };
    // A data service that runs under the unit it installed itself as is stopped with the unit below.
    const std::string unit = ServiceUnitPath();
    if (running(kMainProgramFile) || (unit.empty() && running(kDataServiceFile))) {
        return false;
    }
    if (!m_ui.Confirm("确定要卸载VELM吗？数据文件夹data将保留。", "请确认")) {
        return false;
    }
    if (!unit.empty()) {
        std::string why;
        std::error_code error;
        // The unit file is deleted only after the commands succeeded. fs::remove returns false
        // without an error when the file is already gone, which counts as done. On failure no
        // listed file has been touched yet.
        if (!m_runServiceCommands(service_unit::DisableCommands(m_machineUnit), why) ||
            (!fs::remove(unit, error) && error)) {
            const std::string cause = !why.empty() ? why : error ? error.message() : std::string("systemctl");
            m_ui.Inform("VELM数据服务无法停止，未卸载：" + unit + "（" + cause + "）", kNoticeTitle, ui::MB_ICONERROR);
            return false;
        }
        // A data service started by hand beside the unit survives the stop, so it is looked for
        // again before its files go.
        if (running(kDataServiceFile)) {
            return false;
        }
    }
    // Every item that could not be removed, with its path and the cause.
    std::vector<std::string> failures;
    const auto fail = [&failures](const std::string& path, const std::string& why) {
        failures.push_back(path + "（" + why + "）");
    };
    std::vector<std::string> entryFolders;
    for (const std::string& file : list.files) {
        std::error_code error;
        // symlink_status does not follow links: a link to a folder is removed as a link, while a
        // real folder listed as a file is passed over, because fs::remove would delete it if
        // empty.
        if (!MayRemoveFile(file) || fs::is_directory(fs::symlink_status(file, error))) {
            continue;
        }
        if (!fs::remove(file, error) && error) {
            fail(file, error.message());
            continue;
        }
        const fs::path removed(file);
        // Reached also when the file was already gone, so a second run still refreshes the
        // folder's type cache. Each folder is kept once.
        if (removed.extension() == ".desktop" &&
            std::find(entryFolders.begin(), entryFolders.end(), removed.parent_path()) == entryFolders.end()) {
            entryFolders.push_back(removed.parent_path());
        }
    }
    // A path that is not a plain mimeapps.list is skipped without counting as a failure; one that
    // cannot be changed keeps the list for another run.
    for (const std::string& mimeApps : list.mimeDefaults) {
        if (IsPlainAbsolute(mimeApps) && fs::path(mimeApps).filename() == "mimeapps.list" &&
            !ReleaseDefaultEntry(mimeApps, CFileTypeRegistrar::MimeTypeOf(kVdqExtension),
                                 CFileTypeRegistrar::HandlerIdOf(kVdqExtension))) {
            fail(mimeApps, "无法修改");
        }
    }
    std::error_code error;
    for (const std::string& mimeFolder : list.mimeDatabases) {
        // Must follow the deletion of the package file, or the rebuilt database would still know
        // the type. The tool's result is ignored, so a system without it can finish uninstalling.
        if (IsPlainAbsolute(mimeFolder) && fs::is_directory(mimeFolder + "/packages", error)) {
            UpdateMimeDatabase(mimeFolder);
        }
    }
    // The folders whose entries the desktop indexes by type forget the removed ones.
    for (const std::string& folder : entryFolders) {
        if (fs::exists(folder + "/" + kDesktopTypeCache, error)) {
            UpdateDesktopDatabase(folder);
        }
    }
    // Deepest folders first; a folder that still holds something stays.
    std::vector<std::string> folders = list.folders;
    // A subfolder's path is longer than its parent's, so sorting by length empties "/opt/VELM/a/b"
    // before "/opt/VELM/a" is tried.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        // rmdir refuses a folder with content, reported as ENOTEMPTY or EEXIST depending on the
        // file system; neither these nor an already missing folder is a failure.
        if (MayRemoveFolder(folder) && ::rmdir(folder.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
            errno != EEXIST) {
            fail(folder, std::strerror(errno));
        }
    }
    // The list stays while anything it names is left, so that a second run can finish the work.
    if (failures.empty() && !fs::remove(listPath, error) && error) {
        fail(listPath, error.message());
    }
    if (!failures.empty()) {
        std::string text = "VELM未能完全卸载，以下项目无法删除：";
        for (const std::string& failure : failures) {
            text += "\n" + failure;
        }
        m_ui.Inform(text, kNoticeTitle, ui::MB_ICONERROR);
        return false;
    }
    m_ui.Inform("VELM已卸载。数据文件夹“" + m_folder + "/" + kDataFolder + "”已保留。", kNoticeTitle,
                ui::MB_ICONINFORMATION);
    return true;
}

} // namespace setup
