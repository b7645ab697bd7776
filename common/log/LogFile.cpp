#include "common/log/LogFile.h"

#include "common/file/CFuncFile.h"
#include "common/log/ProgramDataFolders.h"
#include "common/system/CFuncSystem.h"
#include "common/text/FormatC.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr mode_t kLogFileMode = 0600;

struct LogOverride {
    bool active = false;
    std::string folder;
    LogClock clock;
    std::function<void()> beforeWrite;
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

namespace {

// One line to its day's file; the folder is made when missing.
void WriteLine(const std::string& folder, const std::string& path, const std::string& line, bool startNewFile) {
    if (Override().active && Override().beforeWrite) {
        Override().beforeWrite();
    }
    if (!CFuncFile::CreateFolderPath(folder)) {
        return;
    }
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

// The lines written aside, in their order, by a thread of their own made at the first; at the program's end the
// thread writes what is left and ends.
class AsideWriter {
public:
    AsideWriter() {
        Override(); // made first, it goes last: the lines left at the end still find it
        m_thread = std::thread([this] { Run(); });
    }
    ~AsideWriter() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Add(std::string folder, std::string path, std::string line) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({std::move(folder), std::move(path), std::move(line)});
            ++m_added;
        }
        m_wake.notify_all();
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::uint64_t added = m_added;
        m_done.wait(lock, [&] { return m_written >= added; });
    }

private:
    struct Line {
        std::string folder;
        std::string path;
        std::string text;
    };

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_lines.empty(); });
            if (m_lines.empty()) {
                return; // stopped, with nothing left
            }
            const Line line = std::move(m_lines.front());
            m_lines.pop_front();
            lock.unlock();
            WriteLine(line.folder, line.path, line.text, false);
            lock.lock();
            ++m_written;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Line> m_lines;
    std::uint64_t m_added = 0;
    std::uint64_t m_written = 0;
    bool m_stop = false;
    std::thread m_thread;
};

std::atomic<bool> g_asideMade{false};

AsideWriter& Aside() {
    static AsideWriter writer;
    g_asideMade.store(true);
    return writer;
}

} // namespace

void WriteLogFile(std::string_view text, bool startNewFile, std::string_view code) {
    const std::tm now = LocalNow();
    WriteLine(LogFolderPath(), LogFilePath(now), LogLine(now, code, text), startNewFile);
}

void WriteLogFileAside(std::string_view text, std::string_view code) {
    // Dated, and placed, when it is told: a seam that ends meanwhile changes nothing of it.
    const std::tm now = LocalNow();
    Aside().Add(LogFolderPath(), LogFilePath(now), LogLine(now, code, text));
}

void FlushLogFileAside() {
    Aside().Flush();
}

LogFileSeam::LogFileSeam(std::string folder, LogClock clock, std::function<void()> beforeWrite) {
    Override() = {true, std::move(folder), std::move(clock), std::move(beforeWrite)};
}

LogFileSeam::~LogFileSeam() {
    // The lines told while the seam stood are written where it said, before it goes.
    if (g_asideMade.load()) {
        Aside().Flush();
    }
    Override() = {};
}
