#pragma once

#include <string>
#include <vector>

// What an installation put on the machine, kept as "uninstall.list" in its folder so that the
// uninstaller removes exactly that: files, folders it made (removed only when empty), the default
// program it set in a MIME applications list, and the MIME databases to bring up to date afterwards.
// One item a line: a kind letter (F, D, M, U), a tab and the absolute path, in UTF-8.
namespace setup {

inline constexpr const char* kUninstallListName = "uninstall.list";

struct UninstallList {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> mimeDefaults;
    std::vector<std::string> mimeDatabases;

    // Each adds the path once; paths that are not absolute or hold a line break are ignored.
    void AddFile(const std::string& path);
    void AddFolder(const std::string& path);
    void AddMimeDefault(const std::string& listPath);
    void AddMimeDatabase(const std::string& folder);
    void Merge(const UninstallList& other);

    // The list of the file; empty when it is missing. Unknown or malformed lines are skipped.
    static UninstallList Read(const std::string& path);
    bool Write(const std::string& path) const;
};

} // namespace setup
