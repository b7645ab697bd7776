// Folder trees: making a path, emptying and deleting a folder, listing files, a folder's size.
#include "common/file/CFuncFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

constexpr mode_t kNewFolderMode = 0777; // narrowed by the user's umask

// A folder opened without following a link in its last part; the handle closes with the object.
class FolderHandle {
public:
    // The name is looked up below the parent handle, so a walk stays in the folder it opened even
    // if a folder above is renamed meanwhile. If the name is a link, is no folder or cannot be
    // opened, m_fd is -1.
    FolderHandle(int parent, const std::string& name)
        : m_fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }

    // The entry names but "." and "..", in name order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // closedir closes the descriptor it was given, so it gets a duplicate and m_fd stays open
        // for the fstatat, openat and unlinkat calls that follow. The duplicate shares its read
        // position with m_fd, so call this once per handle, as both walkers do.
        int copy = ::dup(m_fd);
        if (copy < 0) {
            return names;
        }
        DIR* dir = ::fdopendir(copy);
        if (dir == nullptr) {
            ::close(copy);
            return names;
        }
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(std::move(name));
            }
        }
        ::closedir(dir);
        // The list is complete before a caller acts on it, so deleting entries cannot disturb the
        // reading.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    int m_fd;
};

bool IsReadOnlyFile(const struct stat& info) {
    // No write bit for anyone: 0444 counts as read-only, 0644 does not.
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Deletes the files below the open folder and, with the flag, its sub-folders; true when all went.
bool ClearFolder(const FolderHandle& folder, bool removeFolders) {
    bool allGone = true;
    for (const std::string& name : folder.Names()) {
        struct stat info {};
        // A link is described as itself, so it goes to the unlink branch below: the link is
        // removed and what it points to stays.
        if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            allGone = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            FolderHandle sub(folder.Get(), name);
            bool subGone = sub.IsOpen() && ClearFolder(sub, removeFolders);
            if (removeFolders) {
                // The old allGone stands last so that the sub-folder is still removed when an
                // earlier entry failed. A sub-folder that kept something is not tried.
                allGone = subGone && ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) == 0 && allGone;
            }
        } else if (IsReadOnlyFile(info) || ::unlinkat(folder.Get(), name.c_str(), 0) != 0) {
            // A read-only file is kept on purpose, and with it the folders above it.
            allGone = false;
        }
    }
    return allGone;
}

// With a slash at the end the system would follow a link in the last part despite O_NOFOLLOW.
// "a/b//" becomes "a/b", while "/" stays as it is.
std::string WithoutTrailingSlash(std::string_view folder) {
    std::string path(folder);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Gives the prefix of the reported paths: "photos" becomes "photos/", so a file is reported as
// "photos/a.jpg".
std::string WithTrailingSlash(std::string_view folder) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// Walks the regular files below the folder in name order, entering sub-folders where they are met and
// never through a link; a link to a regular file counts as a file.
void WalkFiles(const FolderHandle& folder, const std::string& prefix,
               const std::function<void(const std::string& path, const struct stat& info)>& visit) {
    for (const std::string& name : folder.Names()) {
        struct stat info {};
        // An entry that went away since the names were read is passed over.
        if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            FolderHandle sub(folder.Get(), name);
            if (sub.IsOpen()) {
                WalkFiles(sub, prefix + name + "/", visit);
            }
        } else if (S_ISREG(info.st_mode) ||
                   (S_ISLNK(info.st_mode) && ::fstatat(folder.Get(), name.c_str(), &info, 0) == 0 &&
                    S_ISREG(info.st_mode))) {
            // For a link the second fstatat has overwritten info, so the visitor sees the size and
            // mode of the target.
            visit(prefix + name, info);
        }
    }
}

void WalkFolder(std::string_view folder,
                const std::function<void(const std::string& path, const struct stat& info)>& visit) {
    if (folder.empty()) {
        return;
    }
    FolderHandle root(AT_FDCWD, WithoutTrailingSlash(folder));
    if (root.IsOpen()) {
        WalkFiles(root, WithTrailingSlash(folder), visit);
    }
}

} // namespace

bool CFuncFile::CreateFolderPath(std::string_view path) {
    if (path.empty() || IsDirectory(path)) {
        return true;
    }
    std::string full(path);
    ::mkdir(full.c_str(), kNewFolderMode);
    // The search starts at 1 so that the leading slash of an absolute path gives no empty prefix.
    // For "a/b/c" the loop makes "a" and "a/b", and the call after it makes "a/b/c". A prefix that
    // exists just fails its mkdir and stays unchanged.
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        ::mkdir(full.substr(0, slash).c_str(), kNewFolderMode);
    }
    ::mkdir(full.c_str(), kNewFolderMode);
    return true;
}

bool CFuncFile::DeleteFolderFiles(std::string_view folder) {
    if (!folder.empty()) {
        FolderHandle root(AT_FDCWD, WithoutTrailingSlash(folder));
        if (root.IsOpen()) {
            // Files in sub-folders go too, but the folders themselves stay.
            ClearFolder(root, false);
        }
    }
    return true;
}

bool CFuncFile::DeleteFolderTree(std::string_view folder) {
    if (folder.empty()) {
        return false;
    }
    const std::string path = WithoutTrailingSlash(folder);
    FolderHandle root(AT_FDCWD, path);
    // A link to a folder ends here, so the tree behind it is not touched.
    if (!root.IsOpen()) {
        return false;
    }
    // The result is not needed: rmdir fails on a folder that still holds something.
    ClearFolder(root, true);
    return ::rmdir(path.c_str()) == 0;
}

void CFuncFile::ListFiles(std::string_view folder, std::vector<std::string>& files, std::string_view pattern) {
    WalkFolder(folder, [&](const std::string& path, const struct stat&) {
        // The pattern is plain text looked for in the whole path, folder names included, and "*"
        // has no special meaning. Matches are added to what the list already holds.
        if (pattern.empty() || path.find(pattern) != std::string::npos) {
            files.push_back(path);
        }
    });
}

void CFuncFile::ListJpegFiles(std::string_view folder, std::vector<std::string>& files) {
    WalkFolder(folder, [&](const std::string& path, const struct stat&) {
        if (path.find(".jpg") != std::string::npos || path.find(".JPG") != std::string::npos) {
            files.push_back(path);
        }
    });
}

std::uint64_t CFuncFile::GetFolderSize(std::string_view folder) {
    std::uint64_t total = 0;
    // Adds file lengths, not disk blocks used.
    WalkFolder(folder,
               [&](const std::string&, const struct stat& info) { total += static_cast<std::uint64_t>(info.st_size); });
    return total;
}
