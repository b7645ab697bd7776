/*
 * Reads the process table and this process's mappings from /proc, and starts programs through
 * ChildProcess. The listing walks a table that changes meanwhile, so it is put together over time
 * and does not show one moment. Spawn either waits and answers an exit status or lets the child go
 * and answers its id, so callers must read the result according to the options they passed.
 */
#include "platform/sys/Processes.h"

#include "platform/sys/ChildProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace sys {
namespace {

std::string ProgramNameOf(int pid) {
    std::error_code error;
    const std::string base = "/proc/" + std::to_string(pid);
    std::string exe = std::filesystem::read_symlink(base + "/exe", error).string();
    if (!error && !exe.empty()) {
        // The kernel adds this to the link's target once the file is deleted, as when an update
        // replaces it: "/opt/tool (deleted)" still gives "tool".
        static constexpr std::string_view kDeleted = " (deleted)";
        if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            exe.resize(exe.size() - kDeleted.size());
        }
        return exe.substr(exe.rfind('/') + 1);
    }
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return processes;
    }
    while (const dirent* entry = readdir(proc)) {
        const std::string_view name = entry->d_name;
        // Only the entries named by digits alone are processes; /proc holds others too.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const int pid = std::atoi(entry->d_name);
        std::string program = ProgramNameOf(pid);
        // A process that ended since readdir may have neither link nor comm left; without a name
        // it is dropped.
        if (!program.empty()) {
            processes.push_back({pid, std::move(program)});
        }
    }
    closedir(proc);
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

std::vector<std::string> LoadedModulePaths() {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset dev inode path: the path starts at the first "/" after the inode.
        const std::string::size_type slash = line.find(" /");
        // Anonymous memory and names such as [heap] have no path and are skipped.
        if (slash == std::string::npos) {
            continue;
        }
        std::string path = line.substr(slash + 1);
        // A file is usually mapped in several pieces, one line each; the set lets only the first
        // through.
        if (seen.insert(path).second) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    const QStringList split =
        QProcess::splitCommand(QString::fromUtf8(commandLine.data(), static_cast<qsizetype>(commandLine.size())));
    for (const QString& word : split) {
        words.push_back(word.toStdString());
    }
    return words;
}

int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    ChildProcess child;
    ChildOptions childOptions;
    childOptions.ownGroup = false;
    childOptions.searchPath = true;
    childOptions.lowestPriority = options.lowestPriority;
    if (!child.Start(argv, childOptions)) {
        return -1;
    }
    if (options.wait) {
        // No time limit: the calling thread is blocked until the program ends.
        child.WaitFor(ChildProcess::kNoLimit);
        return ExitCodeOf(child.WaitStatus());
    }
    const int pid = child.Pid();
    child.Release();
    return pid;
}

} // namespace sys
