/*
 * Chooses where the user's temporary folders lie, and makes or checks a folder that is the user's
 * alone. The paths come from the environment at each call, so they change if the variables do. The
 * checks use lstat on the path without its trailing slashes, because a slash at the end would make
 * the system follow a symbolic link and judge its target.
 */
#include "platform/sys/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sys {
namespace {

std::string WithoutTrailingSlashes(std::string path) {
    // The root itself stays "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsOwnDirectory(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// $XDG_RUNTIME_DIR counts only when it is an absolute path to a directory of this user.
std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        return {};
    }
    std::string folder = WithoutTrailingSlashes(runtime);
    return IsOwnDirectory(folder) ? folder : std::string();
}

std::string SharedTempFolder() {
    const char* temp = std::getenv("TMPDIR");
    return WithoutTrailingSlashes((temp != nullptr && temp[0] == '/') ? temp : "/tmp");
}

} // namespace

std::string TempRoot() {
    std::string runtime = RuntimeFolder();
    return (runtime.empty() ? SharedTempFolder() : runtime) + "/";
}

std::string TempFolderPath(std::string_view name) {
    if (name.empty()) {
        return TempRoot() + "/";
    }
    std::string runtime = RuntimeFolder();
    if (!runtime.empty()) {
        return runtime + "/" + std::string(name) + "/";
    }
    return SharedTempFolder() + "/" + std::string(name) + "-" + std::to_string(getuid()) + "/";
}

// A permission bit for group or others fails the test: 0750 & 0077 leaves 0050, while 0700 leaves
// 0.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    const std::string folder = WithoutTrailingSlashes(path);
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 0077) == 0;
}

bool MakePrivateFolder(const std::string& path) {
    const std::string folder = WithoutTrailingSlashes(path);
    if (folder.empty()) {
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    std::error_code error;
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
    }
    // An existing path is let through here and judged below; a parent that could not be made shows
    // up as a failure of mkdir.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // Must come before chmod, which follows symbolic links and would change the mode of the
    // target.
    if (!IsOwnDirectory(folder)) {
        return false;
    }
    if (!IsPrivateFolder(folder) && chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return IsPrivateFolder(folder);
}

} // namespace sys
