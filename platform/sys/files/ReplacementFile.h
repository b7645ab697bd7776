#pragma once

#include "platform/sys/files/PendingOutput.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace sys {

// Whether a whole-file write waits until the new content is on the disk before it takes the file's place. A
// file that may be the only copy of its data does; a working copy of data kept elsewhere (a document or a
// picture the database holds, on its way in or out) need not: the wait is most of the time of writing a small
// file, and on a busy disk it is seconds. A working file in a folder held by the running program (a scanned
// page) is not even recorded as a pending output while it is written: the folder goes, with whatever it
// holds, after a kill. Nor is a file on a memory file system (IsInMemory): a partial one goes at the machine's
// next start, and its record, kept on disk, would be the one write of it that waits for the disk.
enum class Durability { WaitForDisk, NoWait, WorkingFile, InMemory };

// Why a file or a folder could not be written (errno), in the words the program shows: "磁盘空间不足" and the like.
std::string WriteErrorCause(int error);

// Writes all bytes to the descriptor, through interruptions and short writes; false with errno set on an
// error.
[[nodiscard]] bool WriteAll(int fd, const void* bytes, std::size_t length);

// Sends the folder that holds the path to the disk, so that a rename in it outlives a crash (Commit does it for
// the file it puts in place; a caller that renames a file back does it too).
void SyncFolderOf(const std::string& path);

// Writes the new content of a file beside it and, on Commit, flushes it to disk and renames it over the
// file, so that a crash or a full disk at any moment leaves either the old file or the new one. Without
// Commit the new content is thrown away. The new file keeps the old file's permission bits (a new file
// gets the usual ones of the process), given only by Commit: while partial it is private (0600) and
// recorded as a pending output (sys::PendingOutput), so that a start after a kill removes it.
class ReplacementFile {
public:
    // Writes all bytes to the descriptor or fails; tests put in a writer that fails part-way.
    using WriteFunction = std::function<bool(int fd, const void* bytes, std::size_t length)>;

    explicit ReplacementFile(std::string targetPath);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void SetWriter(WriteFunction writer);
    // Whether Commit waits until the new content is on the disk before it takes the file's place, and
    // whether the partial file is recorded as a pending output (WaitForDisk, the default, does both).
    void SetDurability(Durability durability) {
        m_sync = durability == Durability::WaitForDisk;
        m_recorded = durability != Durability::WorkingFile && durability != Durability::InMemory;
    }
    // The permission bits the whole file gets instead of the old file's (or the usual ones of a new file).
    void SetMode(mode_t mode) { m_fixedMode = mode & 07777; }

    [[nodiscard]] bool Open();
    // A file that waits for the disk is sent to it as it is written, a few MiB behind, and what is on the disk
    // leaves the memory's cache (see PushToDisk).
    [[nodiscard]] bool Write(const void* bytes, std::size_t length);
    // Writes the whole content of another file (read as it is, to its end). On failure SourceUnread says whether
    // the other file could not be read rather than this one written; errno is the failure's either way.
    [[nodiscard]] bool WriteFileOf(const std::string& sourcePath);
    bool SourceUnread() const { return m_sourceUnread; }
    [[nodiscard]] bool Commit();
    void Discard();

    const std::string& TemporaryPath() const { return m_temporaryPath; }
    // The new file's descriptor for a writer that takes one; -1 when not open. It stays the replacement's.
    int Descriptor() const { return m_fd; }

private:
    void PushToDisk();

    std::string m_targetPath;
    std::string m_temporaryPath;
    PendingOutput m_pending;
    mode_t m_mode = 0600; // given at Commit
    std::optional<mode_t> m_fixedMode;
    int m_fd = -1;
    WriteFunction m_writer;
    bool m_sync = true;
    bool m_recorded = true;
    bool m_sourceUnread = false;
    off_t m_written = 0;  // bytes written through Write
    off_t m_pushedTo = 0; // the end of what was sent to the disk as it was written (PushToDisk)
};

} // namespace sys
