#include "platform/sys/InstanceFolder.h"

#include "platform/sys/PrivateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

namespace sys {
namespace {

constexpr std::string_view kPrefix = "instance-";
constexpr std::string_view kLockSuffix = ".lock";
// A lock file is made under this suffix and renamed once it is held, so that no other instance ever sees
// a lock under its final name that nobody holds yet.
constexpr std::string_view kNewLockSuffix = ".lock.new";
constexpr int kClaimAttempts = 8;

struct Claim {
    std::string folder; // ending in "/"
    std::string lock;
    int fd = -1;
};

std::mutex g_mutex;
std::map<std::string, Claim> g_claims; // by the named folder's path

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Holds the lock of the file when nobody else does: the descriptor, or -1.
int LockIfFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" followed by nothing or an extension, as the working files of the
// earlier layout were named.
bool IsGuidFileName(std::string_view name) {
    constexpr std::string_view kShape = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    if (name.size() < kShape.size() || (name.size() > kShape.size() && name[kShape.size()] != '.')) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (kShape[i] == '-' ? c != '-' : !(std::isdigit(c) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string RandomTag() {
    std::random_device device;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
    return text;
}

int RemoveStaleIn(const std::string& base) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        names.push_back(entry.path().filename().string());
    }
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = base + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (!StartsWith(name, kPrefix)) {
            if (S_ISREG(info.st_mode) && IsGuidFileName(name)) {
                std::remove(path.c_str());
            }
            continue;
        }
        if (S_ISREG(info.st_mode) && (EndsWith(name, kLockSuffix) || EndsWith(name, kNewLockSuffix))) {
            const int fd = LockIfFree(path);
            if (fd < 0) {
                continue; // its instance runs
            }
            // The folder goes first, while the lock is held: a folder is never seen without its lock.
            if (EndsWith(name, kLockSuffix)) {
                const std::string folder = path.substr(0, path.size() - kLockSuffix.size());
                if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
                    RemoveTree(folder);
                    ++removed;
                }
            }
            ::unlink(path.c_str());
            ::close(fd);
        } else if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
            // An instance makes its lock before its folder: a folder without a lock has no instance.
            if (!std::filesystem::exists(std::filesystem::symlink_status(path + std::string(kLockSuffix), ec))) {
                RemoveTree(path);
                ++removed;
            }
        }
    }
    return removed;
}

// Makes this process's folder and lock under the base; false when none could be made.
bool MakeClaim(const std::string& base, Claim& claim) {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const std::string stem = base + std::string(kPrefix) + std::to_string(::getpid()) + "-" + RandomTag();
        const std::string fresh = stem + std::string(kNewLockSuffix);
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const std::string lock = stem + std::string(kLockSuffix);
        // Another instance may have found the fresh lock free and removed it before it was held: then the
        // rename fails, and a new name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), lock.c_str()) != 0) {
            ::close(fd);
            continue;
        }
        if (::mkdir(stem.c_str(), 0700) != 0 || !IsPrivateFolder(stem)) {
            ::unlink(lock.c_str());
            ::close(fd);
            return false;
        }
        claim.folder = stem + "/";
        claim.lock = lock;
        claim.fd = fd;
        return true;
    }
    return false;
}

void Drop(Claim& claim) {
    RemoveTree(claim.folder);
    ::unlink(claim.lock.c_str());
    ::close(claim.fd);
    claim = {};
}

} // namespace

std::string InstanceFolder(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!MakePrivateFolder(base)) {
        return {};
    }
    auto found = g_claims.find(base);
    if (found != g_claims.end()) {
        if (IsPrivateFolder(found->second.folder)) {
            return found->second.folder;
        }
        // Removed from under the program (its lock with it, or the whole named folder): start afresh.
        Drop(found->second);
        g_claims.erase(found);
    }
    RemoveStaleIn(base);
    Claim claim;
    if (!MakeClaim(base, claim)) {
        return {};
    }
    const std::string folder = claim.folder;
    g_claims.emplace(base, std::move(claim));
    return folder;
}

void ReleaseInstanceFolder(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_claims.find(base);
    if (found == g_claims.end()) {
        return;
    }
    Drop(found->second);
    g_claims.erase(found);
}

int RemoveStaleInstanceFolders(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsPrivateFolder(base)) {
        return 0;
    }
    return RemoveStaleIn(base);
}

} // namespace sys
