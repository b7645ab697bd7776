/*
 * Makes folders that last as long as their holder and clears away those left behind. Each folder
 * has a lock file beside it, and the flock on that file, which the kernel drops when the
 * descriptor closes, even through a crash, marks the folder as in use. Make holds the lock before
 * the folder exists and Remove deletes the folder before the lock, so SweepHeldFolders can take a
 * free lock, or a folder without one, as a leftover.
 */
#include "platform/sys/files/HeldFolder.h"

#include "platform/sys/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace sys {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kNewLockSuffix = ".lock.new";
constexpr int kMakeAttempts = 8;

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
    // A flock belongs to the open file, not to the process, so a lock this same program holds
    // through another descriptor is refused here too, and a sweep spares its own folders.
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

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a dangling link still counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string RandomTag() {
    std::random_device device;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
    return text;
}

} // namespace

HeldFolder::~HeldFolder() {
    Remove();
}

// The source is left with -1, which Remove takes as nothing held, so the folder is deleted just
// once.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : m_strFolder(std::exchange(other.m_strFolder, {})), m_strLock(std::exchange(other.m_strLock, {})),
      m_lockFd(std::exchange(other.m_lockFd, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        m_strFolder = std::exchange(other.m_strFolder, {});
        m_strLock = std::exchange(other.m_strLock, {});
        m_lockFd = std::exchange(other.m_lockFd, -1);
    }
    return *this;
}

bool HeldFolder::Make(const std::string& root, std::string_view prefix) {
    Remove();
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        // With root "/tmp", prefix "app-" and process 42, a stem is "/tmp/app-42-0a1b2c3d".
        const std::string stem = base + std::string(prefix) + std::to_string(::getpid()) + "-" + RandomTag();
        // The lock is taken under this name and then renamed, which keeps the flock, so the final
        // lock name appears only once it is held.
        const std::string fresh = stem + std::string(kNewLockSuffix);
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const std::string lock = stem + std::string(kLockSuffix);
        // A sweep may have found the fresh lock free and removed it before it was held: then the rename
        // fails, and a new name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), lock.c_str()) != 0) {
            ::close(fd);
            continue;
        }
        if (::mkdir(stem.c_str(), 0700) != 0 || !IsPrivateFolder(stem)) {
            // The clean-up calls may change errno, so the first cause is kept for the caller.
            const int why = errno;
            ::unlink(lock.c_str());
            ::close(fd);
            errno = why;
            return false;
        }
        m_strFolder = stem + "/";
        m_strLock = lock;
        m_lockFd = fd;
        return true;
    }
    // Attempts lost to a failed lock or rename also end with this errno.
    errno = EEXIST;
    return false;
}

void HeldFolder::Remove() {
    if (m_lockFd < 0) {
        return;
    }
    // The folder goes first, while the lock is held: a folder is never seen without its lock.
    RemoveTree(m_strFolder);
    ::unlink(m_strLock.c_str());
    ::close(m_lockFd);
    m_lockFd = -1;
    m_strFolder.clear();
    m_strLock.clear();
}

int SweepHeldFolders(const std::string& root, std::string_view prefix) {
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::error_code ec;
    std::vector<std::string> names;
    // The names are gathered first, so that removals do not disturb the listing. A root that
    // cannot be opened gives none, and the result is 0.
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        names.push_back(entry.path().filename().string());
    }
    int removed = 0;
    for (const std::string& name : names) {
        if (!StartsWith(name, prefix)) {
            continue;
        }
        const std::string path = base + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISREG(info.st_mode) && (EndsWith(name, kLockSuffix) || EndsWith(name, kNewLockSuffix))) {
            const int fd = LockIfFree(path);
            if (fd < 0) {
                continue; // its holder runs
            }
            // A name ending in ".lock.new" does not end in ".lock", so it has no folder to look
            // for and just the file goes.
            if (EndsWith(name, kLockSuffix)) {
                const std::string folder = path.substr(0, path.size() - kLockSuffix.size());
                if (Exists(folder)) {
                    RemoveTree(folder);
                    ++removed;
                }
            }
            ::unlink(path.c_str());
            ::close(fd);
        } else if ((S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) && !Exists(path + std::string(kLockSuffix))) {
            // Make takes the lock before the folder, so a folder without one has no holder. For a
            // symbolic link, remove_all deletes the link and not its target.
            RemoveTree(path);
            ++removed;
        }
    }
    return removed;
}

} // namespace sys
