#pragma once

#include <functional>
#include <string>

namespace sys {

// Test seam of the whole-file writes (sys::ReplacementFile: sys::ReplaceFileBytes, the data files, the enciphered
// files): while one lives, each file's write first calls its hook with the file's path, on the thread that
// writes, as a slow or busy disk would hold that thread there. Seams nest; the innermost wins.
class FileWriteSeam {
public:
    using Hook = std::function<void(const std::string& path)>;

    explicit FileWriteSeam(Hook hook);
    ~FileWriteSeam();
    FileWriteSeam(const FileWriteSeam&) = delete;
    FileWriteSeam& operator=(const FileWriteSeam&) = delete;

    // Called by the writers as a file's write begins; nothing without a seam.
    static void WriteBegins(const std::string& path);

private:
    Hook m_hook;
    FileWriteSeam* m_outer = nullptr;
};

} // namespace sys
