#include "updater/UpdateInstaller.h"

#include "common/file/CFuncFile.h"
#include "net/update/UpdateImage.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/sys/ChildProcess.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace updater {
namespace {

constexpr std::chrono::milliseconds kPoll{100};
constexpr mode_t kProgramMode = 0755;

bool IsRunning(int pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) {
        return false;
    }
    // A process that has ended but was not yet collected by its parent counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

bool WaitForExit(int pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (IsRunning(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// A file of the program's folder, never read through a link put in its place.
std::optional<std::vector<std::uint8_t>> ReadStaged(const std::string& path, std::size_t maxBytes) {
    return sys::ReadFileBytesAs<std::vector<std::uint8_t>>(path, maxBytes, sys::LastLink::Refuse);
}

// The bytes as the file at path with the mode given, whole or not at all.
bool WriteProgramFile(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
    sys::ReplacementFile file(path);
    file.SetMode(mode);
    return file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

// Keeps the installed program as "<name>.previous": a second name for the same file.
bool KeepPrevious(const std::string& target, const std::string& previous) {
    ::unlink(previous.c_str());
    if (::access(target.c_str(), F_OK) != 0) {
        return true;
    }
    if (::link(target.c_str(), previous.c_str()) == 0) {
        return true;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadStaged(target, std::size_t(-1));
    struct stat info {};
    return bytes && ::stat(target.c_str(), &info) == 0 && WriteProgramFile(previous, *bytes, info.st_mode & 07777);
}

// Starts the program; 0 when it cannot be started or dies of a signal (or cannot run its file) at once.
int StartAndWatch(const std::string& program, std::chrono::milliseconds watch) {
    sys::ChildProcess child;
    sys::ChildOptions options;
    // The program goes on after the updater: no group of the updater's making.
    options.ownGroup = false;
    if (!child.Start({program}, options)) {
        return 0;
    }
    const int pid = child.Pid();
    if (child.WaitFor(watch)) {
        const int status = child.WaitStatus();
        const bool failed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) >= 126);
        return failed ? 0 : pid;
    }
    child.Release();
    return pid;
}

Outcome Fail(Result result, std::string message) {
    return Outcome{result, std::move(message), 0};
}

} // namespace

bool IsBareName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

Outcome Install(const InstallRequest& request) {
    if (!IsBareName(request.strName)) {
        return Fail(Result::BadName, kNotAlone);
    }
    const std::string staged = request.strFolder + "Temp/" + request.strName;
    const std::string target = request.strFolder + request.strName;
    const std::string previous = target + ".previous";
    struct stat info {};
    if (::lstat(staged.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Fail(Result::NoStagedFile, kNotAlone);
    }
    if (!WaitForExit(request.pid, request.waitForExit)) {
        return Fail(Result::StillRunning, kUpdateFailed);
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadStaged(staged, request.maxBytes);
    if (!bytes) {
        return Fail(Result::Failed, kUpdateFailed);
    }
    const update::Verdict verdict =
        update::CheckImage(*bytes, request.strPublicKey, CFuncFile::GetFileVersionString(target));
    if (verdict != update::Verdict::Accepted) {
        ::unlink(staged.c_str());
        return Fail(Result::Refused, update::VerdictMessage(verdict));
    }
    const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) | 0100 : kProgramMode;
    // The new program is written whole beside the old one before the old one is kept, and takes its place last.
    sys::ReplacementFile fresh(target);
    fresh.SetMode(mode);
    if (!fresh.Open() || !fresh.Write(bytes->data(), bytes->size())) {
        return Fail(Result::Failed, kUpdateFailed);
    }
    if (!KeepPrevious(target, previous) || !fresh.Commit()) {
        return Fail(Result::Failed, kUpdateFailed);
    }
    ::unlink(staged.c_str());
    const int started = StartAndWatch(target, request.startWatch);
    if (started == 0) {
        if (::access(previous.c_str(), F_OK) == 0 && ::rename(previous.c_str(), target.c_str()) == 0) {
            sys::SyncFolderOf(target);
        }
        return Fail(Result::RolledBack, kUpdateFailed);
    }
    return Outcome{Result::Installed, {}, started};
}

} // namespace updater
