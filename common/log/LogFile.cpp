#include "common/log/LogFile.h"

#include "common/file/CFuncFile.h"
#include "common/log/ProgramDataFolders.h"
#include "common/system/CFuncSystem.h"
#include "common/text/FormatC.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr mode_t kLogFileMode = 0600;

struct LogOverride {
    bool active = false;
    std::string folder;
    LogClock clock;
};

LogOverride& Override() {
    static LogOverride value;
    return value;
}

std::tm LocalNow() {
    if (Override().active && Override().clock) {
        return Override().clock();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string LogLine(const std::tm& when, std::string_view code, std::string_view text) {
    std::string line =
        FormatC("%02d-%02d %02d:%02d:%02d  ", when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    line.append(code).append("  ").append(text).append("\n");
    return line;
}

} // namespace

std::string LogFolderPath() {
    if (Override().active) {
        std::string folder = Override().folder;
        if (folder.empty() || folder.back() != '/') {
            folder += '/';
        }
        return folder;
    }
    return ProgramStateFolder() + "Log/";
}

std::string LogFilePath(const std::tm& localTime) {
    return LogFolderPath() + "Log_" + CFuncSystem::GetAppName() + "_" +
           FormatC("%04d%02d%02d", localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday) + ".txt";
}

void WriteLogFile(std::string_view text, bool startNewFile, std::string_view code) {
    const std::tm now = LocalNow();
    const std::string line = LogLine(now, code, text);
    if (!CFuncFile::CreateFolderPath(LogFolderPath())) {
        return;
    }
    const std::string path = LogFilePath(now);
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    if (startNewFile) {
        flags |= O_TRUNC;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, kLogFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return;
    }
    // One write per line: appends of one write never interleave with another writer's.
    ssize_t written = -1;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written > 0) {
        ::fdatasync(fd);
    }
    ::close(fd);
}

LogFileSeam::LogFileSeam(std::string folder, LogClock clock) {
    Override() = {true, std::move(folder), std::move(clock)};
}

LogFileSeam::~LogFileSeam() {
    Override() = {};
}
