/*
 * Finds out whether a program file is being run by comparing its resolved path with the exe link
 * of each process under /proc. The first match ends the search. If the path cannot be resolved or
 * /proc cannot be opened, the answer is false.
 */
#include "setup/RunningPrograms.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace setup {
namespace {

constexpr std::string_view kDeleted = " (deleted)";

bool IsNumber(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool IsProgramRunningAt(const std::string& programPath) {
    std::error_code error;
    // The exe links hold resolved paths, so symbolic links in the given path have to be resolved
    // before the two can be compared.
    const std::string wanted = std::filesystem::weakly_canonical(programPath, error).string();
    if (error || wanted.empty()) {
        return false;
    }
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool running = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (!IsNumber(entry->d_name)) {
            continue;
        }
        std::string exe = std::filesystem::read_symlink(std::string("/proc/") + entry->d_name + "/exe", error);
        // The process may have ended since it was listed, or its link may not be readable for this
        // user; it is passed over.
        if (error) {
            continue;
        }
        // A program replaced while it runs still counts: it holds the old file.
        if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            // "/opt/VELM (deleted)" has 19 characters and the suffix 10, which leaves the 9 of
            // "/opt/VELM".
            exe.resize(exe.size() - kDeleted.size());
        }
        if (exe == wanted) {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

} // namespace setup
