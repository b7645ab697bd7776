/*
 * Works out from the environment and the user id where the user's temporary and cache folders lie,
 * and makes or checks folders that only this user may enter. The path functions make nothing:
 * their result goes to MakePrivateFolder, which ends with the same test as IsPrivateFolder, while
 * PrivateFolderProblem looks at the disk afresh to word a failure. Nothing is remembered between
 * calls, so a changed environment or disk can change the answer.
 */
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/sys/files/ProgramFolderName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sys {
namespace {

// A slash at the end would make lstat follow a symbolic link to its directory, and the checks
// below would then miss the link. A lone "/" is kept, so "/tmp//" gives "/tmp" and "//" gives "/".
std::string WithoutTrailingSlashes(std::string path) {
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
    // No user id is needed in the name here, since RuntimeFolder returns only a directory this
    // user owns.
    std::string runtime = RuntimeFolder();
    if (!runtime.empty()) {
        return runtime + "/" + std::string(name) + "/";
    }
    const std::string shared = SharedTempFolder() + "/" + std::string(name) + "-" + std::to_string(getuid());
    struct stat info {};
    // A plain file or symbolic link under the name counts as taken too, whoever owns it; a name
    // that does not exist yet is free to use.
    if (lstat(shared.c_str(), &info) == 0 && !IsOwnDirectory(shared)) {
        // Another user took the name first: our folder lies among our own files on disk instead.
        return UserCacheFolder() + "Runtime/" + std::string(name) + "/";
    }
    return shared + "/";
}

std::string UserProgramFolder(const char* variable, const char* belowHome) {
    // back() needs a non-empty path, which both callers ensure by testing for a leading "/" first.
    const auto withSlash = [](std::string path) { return path.back() == '/' ? path : path + '/'; };
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/') {
        return withSlash(base) + kProgramFolderName + "/";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return withSlash(home) + belowHome + "/" + kProgramFolderName + "/";
    }
    return std::string("/var/tmp/") + kProgramFolderName + "-" + std::to_string(::getuid()) + "/";
}

std::string UserCacheFolder() {
    return UserProgramFolder("XDG_CACHE_HOME", ".cache");
}

bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    const std::string folder = WithoutTrailingSlashes(path);
    // One group or other bit is enough to fail: 0750 & 0077 leaves 0050. The owner's own bits are
    // not looked at.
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
        // An error here is not tested, because mkdir below fails when the parent is missing.
        std::filesystem::create_directories(parent, error);
    }
    // An existing name is no failure yet; the ownership check that follows decides whether it can
    // be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    if (!IsOwnDirectory(folder)) {
        return false;
    }
    if (!IsPrivateFolder(folder) && chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return IsPrivateFolder(folder);
}

std::string PrivateFolderProblem(const std::string& path) {
    const std::string folder = WithoutTrailingSlashes(path);
    if (folder.empty()) {
        return "错误原因：没有可用的临时目录";
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        // What stopped the folder (and its missing parents) being made lies in the nearest part of the path
        // that exists.
        std::filesystem::path above = std::filesystem::path(folder).parent_path();
        struct stat found {};
        bool exists = false;
        // Climbs one level at a time and stops at the root or at an empty relative path: for
        // /a/b/c with only /a present it tries /a/b, then /a. Here stat follows links, as a linked
        // parent is allowed.
        while (!(exists = stat(above.c_str(), &found) == 0) && above.has_relative_path()) {
            above = above.parent_path();
        }
        if (!exists) {
            return "错误原因：无法建立" + folder;
        }
        if (!S_ISDIR(found.st_mode)) {
            return "错误原因：" + above.string() + "不是文件夹";
        }
        // Making an entry in a directory takes both write and search permission on it.
        if (access(above.c_str(), W_OK | X_OK) != 0) {
            return "错误原因：无法建立" + folder + "（" + above.string() + "：" + WriteErrorCause(errno) + "）";
        }
        return "错误原因：无法建立" + folder;
    }
    if (S_ISLNK(info.st_mode)) {
        return "错误原因：" + folder + "是符号链接";
    }
    if (!S_ISDIR(info.st_mode)) {
        return "错误原因：" + folder + "不是文件夹";
    }
    if (info.st_uid != getuid()) {
        return "错误原因：" + folder + "属于其他用户";
    }
    // The folder is a real directory of this user by now, so only its mode is left to blame.
    return "错误原因：" + folder + "无法设为私有";
}

} // namespace sys
