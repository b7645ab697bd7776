/*
 * Writes new content to a temporary file beside the target and renames it over the target when
 * complete. The order is Open, any number of Write calls, then Commit. The descriptor and the
 * temporary path are the state they share; Discard clears both after a failed commit, before a new
 * Open and in the destructor. After a successful Commit both are empty, so the destructor removes
 * nothing.
 */
#include "common/file/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace {

// The rename is a change to the folder, so the folder is flushed as well for it to outlast a power
// cut. A failure here is not reported, as the new file is already in place.
void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ReplacementFile::ReplacementFile(std::string targetPath)
    : m_targetPath(std::move(targetPath)), m_writer(&ReplacementFile::WriteAll) {}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::SetWriter(WriteFunction writer) {
    // Calling an empty function would throw, so an empty writer brings back the default.
    m_writer = writer ? std::move(writer) : WriteFunction(&ReplacementFile::WriteAll);
}

bool ReplacementFile::WriteAll(int fd, const void* bytes, std::size_t length) {
    const auto* at = static_cast<const char*>(bytes);
    while (length > 0) {
        // The system may take fewer bytes than asked; the loop goes on with the rest.
        const ssize_t written = ::write(fd, at, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacementFile::Open() {
    Discard();
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string pattern = m_targetPath + "$XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    m_temporaryPath = name.data();
    struct stat target {};
    // The owner is set before the mode, since changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    if (::stat(m_targetPath.c_str(), &target) == 0) {
        // Only a privileged process can give the file back to another owner; otherwise it stays ours.
        [[maybe_unused]] const bool ownerKept = ::fchown(m_fd, target.st_uid, target.st_gid) == 0;
        ::fchmod(m_fd, target.st_mode & 07777);
    } else {
        // mkostemp makes the file private; a new file gets what the process would give it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool ReplacementFile::Write(const void* bytes, std::size_t length) {
    return m_fd >= 0 && (length == 0 || m_writer(m_fd, bytes, length));
}

bool ReplacementFile::Commit() {
    if (m_fd < 0) {
        return false;
    }
    // Flushed before the rename, so that after a crash the target's name does not lead to content
    // not yet on disk.
    const bool flushed = !m_sync || ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Cleared even if close failed, so Discard does not close the number again.
    m_fd = -1;
    if (!flushed || !closed || ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        Discard();
        return false;
    }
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
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}
