#include "platform/sys/files/ReplacementFile.h"

#include "platform/sys/files/FileWriteSeam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace sys {
namespace {

constexpr std::size_t kCopyBlock = 1 << 16;
// The part of a large file that waits for the disk sent to it at a time.
constexpr off_t kPushChunk = off_t{8} << 20;

} // namespace

void SyncFolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string WriteErrorCause(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "没有写入权限";
    case EROFS:
        return "磁盘只读";
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case ENAMETOOLONG:
        return "路径过长";
    case ELOOP:
        return "符号链接层数过多";
    case EIO:
        return "磁盘读写错误";
    case ENOENT:
        return "文件夹不存在";
    default:
        return "系统错误" + std::to_string(error);
    }
}

bool WriteAll(int fd, const void* bytes, std::size_t length) {
    if (length > 0 && !FileWriteSeam::HasRoom(fd)) {
        errno = ENOSPC;
        return false;
    }
    const auto* at = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(fd, at, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing has found the disk full.
            errno = written == 0 ? ENOSPC : errno;
            return false;
        }
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

ReplacementFile::ReplacementFile(std::string targetPath) : m_targetPath(std::move(targetPath)), m_writer(&WriteAll) {}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::SetWriter(WriteFunction writer) {
    m_writer = writer ? std::move(writer) : WriteFunction(&WriteAll);
}

bool ReplacementFile::Open() {
    Discard();
    m_written = 0;
    m_pushedTo = 0;
    FileWriteSeam::WriteBegins(m_targetPath);
    m_fd = m_pending.Create(m_targetPath, m_recorded);
    if (m_fd < 0) {
        return false;
    }
    m_temporaryPath = m_pending.Path();
    struct stat target {};
    if (::stat(m_targetPath.c_str(), &target) == 0) {
        // Only a privileged process can give the file back to another owner; otherwise it stays ours, and
        // keeps the old file's group when we are one of it (a folder shared by a group stays shared).
        [[maybe_unused]] const bool ownerKept = ::fchown(m_fd, target.st_uid, target.st_gid) == 0 ||
                                                ::fchown(m_fd, static_cast<uid_t>(-1), target.st_gid) == 0;
        m_mode = target.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        m_mode = 0666 & ~mask;
    }
    return true;
}

bool ReplacementFile::Write(const void* bytes, std::size_t length) {
    if (m_fd < 0 || (length != 0 && !m_writer(m_fd, bytes, length))) {
        return false;
    }
    m_written += static_cast<off_t>(length);
    if (m_sync) {
        PushToDisk();
    }
    return true;
}

// A file of gigabytes (a backup) left to the kernel fills the memory with its dirty pages and then floods the disk
// with them at once; every page another thread needs back meanwhile (the window thread's own code, pushed out of
// the cache by this very file) waits behind that flood. So each full chunk is sent to the disk as soon as it is
// written, the one before it is waited for and dropped from the cache: the file holds two chunks of memory at
// most, and its Commit waits for little. Errors are left to Commit's fsync, which reports them.
void ReplacementFile::PushToDisk() {
    while (m_written - m_pushedTo >= kPushChunk) {
        ::sync_file_range(m_fd, m_pushedTo, kPushChunk, SYNC_FILE_RANGE_WRITE);
        if (m_pushedTo >= kPushChunk) {
            const off_t before = m_pushedTo - kPushChunk;
            ::sync_file_range(m_fd, before, kPushChunk,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(m_fd, before, kPushChunk, POSIX_FADV_DONTNEED);
        }
        m_pushedTo += kPushChunk;
    }
}

bool ReplacementFile::WriteFileOf(const std::string& sourcePath) {
    m_sourceUnread = false;
    const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        m_sourceUnread = true;
        return false;
    }
    std::vector<char> block(kCopyBlock);
    bool ok = m_fd >= 0;
    while (ok) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            m_sourceUnread = !ok;
            break;
        }
        ok = Write(block.data(), static_cast<std::size_t>(got));
    }
    const int error = errno;
    ::close(in);
    errno = error;
    return ok;
}

bool ReplacementFile::Commit() {
    if (m_fd < 0) {
        return false;
    }
    // The file's own permissions only now that it is whole: a partial copy stays the user's alone. A file
    // system without permissions (a FAT stick) refuses the change, which is no reason to fail the write.
    [[maybe_unused]] const bool modeGiven = ::fchmod(m_fd, m_fixedMode.value_or(m_mode)) == 0;
    const bool flushed = !m_sync || ::fsync(m_fd) == 0;
    if (flushed && m_pushedTo > 0) {
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED); // the rest of a large file, on the disk now
    }
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!flushed || !closed || ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        Discard();
        return false;
    }
    m_pending.Done();
    m_temporaryPath.clear();
    if (m_sync) {
        SyncFolderOf(m_targetPath);
    }
    return true;
}

void ReplacementFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pending.Remove();
    m_temporaryPath.clear();
}

} // namespace sys
