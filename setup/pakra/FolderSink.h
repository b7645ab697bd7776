#pragma once

#include "setup/pakra/EntrySink.h"

#include <sys/types.h>

#include <string>
#include <vector>

// Writes entries below a root folder. The root is opened as it is named; below it every folder is
// opened from its parent's descriptor without following links, missing folders are made, and a link
// (or a file where a folder belongs) in the way ends the entry. A file is written beside its place
// under a temporary name and renamed over the old one only when it is whole; it is flushed to disk
// before the rename unless the caller flushes the whole file system once at the end of its work.
namespace pakra {

class FolderSink : public EntrySink {
public:
    explicit FolderSink(std::string root);
    ~FolderSink() override;
    FolderSink(const FolderSink&) = delete;
    FolderSink& operator=(const FolderSink&) = delete;

    // Permission bits of the files that follow (before the umask); 0644 at first.
    void SetFileMode(mode_t mode) { m_mode = mode; }
    // Whether each file is flushed before it takes its place (at first it is).
    void SetFlushEachFile(bool flush) { m_flushEachFile = flush; }

    bool Begin(const std::vector<std::string>& parts, std::string& why) override;
    bool Write(const char* bytes, std::size_t length, std::string& why) override;
    bool Commit(std::string& why) override;
    void Abort() override;

    // Full paths of the files written and of the folders made, in order.
    const std::vector<std::string>& WrittenFiles() const { return m_writtenFiles; }
    const std::vector<std::string>& MadeFolders() const { return m_madeFolders; }

private:
    void CloseEntry();

    std::string m_root;
    mode_t m_mode = 0644;
    bool m_flushEachFile = true;
    int m_folder = -1;
    int m_file = -1;
    std::string m_name;
    std::string m_temporaryName;
    std::string m_path;
    std::vector<std::string> m_writtenFiles;
    std::vector<std::string> m_madeFolders;
};

} // namespace pakra
