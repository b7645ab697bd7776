/*
 * Compares the kernel's type number for the path's file system with those of the two memory-backed
 * kinds.
 */
#include "platform/sys/files/MemoryFileSystem.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <filesystem>

namespace sys {

bool IsInMemory(const std::string& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // A bare name such as "a.txt" has an empty parent, which means the current folder.
        if (::statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) {
            return false;
        }
    }
    return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
}

} // namespace sys
