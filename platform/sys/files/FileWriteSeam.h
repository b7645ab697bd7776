#pragma once

#include <functional>
#include <string>

namespace sys {

// Test seam of the program's file writes (sys::ReplacementFile: sys::ReplaceFileBytes, the data files, the
// enciphered files; and every write through sys::WriteAll): while one lives, each whole file's write first calls its
// hook with the file's path, on the thread that writes, as a slow or busy disk would hold that thread there; and each
// write asks its room whether the disk under the file has room for the bytes, failing as on a full disk (ENOSPC)
// where it has none. Seams nest; the innermost wins.
class FileWriteSeam {
public:
    using Hook = std::function<void(const std::string& path)>;
    using Room = std::function<bool(const std::string& path)>;

    explicit FileWriteSeam(Hook hook, Room room = {});
    ~FileWriteSeam();
    FileWriteSeam(const FileWriteSeam&) = delete;
    FileWriteSeam& operator=(const FileWriteSeam&) = delete;

    // Called by the writers as a file's write begins; nothing without a seam.
    static void WriteBegins(const std::string& path);
    // Whether bytes may go to the file of the descriptor; true without a seam or a room.
    static bool HasRoom(int fd);

private:
    Hook m_hook;
    Room m_room;
    FileWriteSeam* m_outer = nullptr;
};

} // namespace sys
