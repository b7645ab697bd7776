#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// Dated log files: one text file per program and day, "Log/Log_<program>_<yyyymmdd>.txt" in the
// program's state folder (see ProgramDataFolders.h), lines "MM-dd HH:mm:ss  <code>  <text>" in UTF-8,
// each ending in "\n". A line is written with one write on a descriptor opened for appending and then
// flushed to the disk, so a killed program loses no finished line and lines of two writers never mix.
// Logging never fails the caller: a folder or file that cannot be made means no line, silently.

// Appends one line; with startNewFile the day's file is emptied first.
void WriteLogFile(std::string_view text, bool startNewFile, std::string_view code);
// Appends one line as WriteLogFile does, dated now, on a thread of the log's own: a window thread never waits for
// the disk the line is flushed to. The lines keep their order; those still queued when the program ends are
// written before it does.
void WriteLogFileAside(std::string_view text, std::string_view code);
// Waits until every line handed to WriteLogFileAside so far is written (tests read them back).
void FlushLogFileAside();

// The log folder (ending in "/") and the day's file for the local time given.
std::string LogFolderPath();
std::string LogFilePath(const std::tm& localTime);

// The clock of the log lines: the local broken-down time.
using LogClock = std::function<std::tm()>;

// For tests: while alive, the log folder and the clock are the ones given, and beforeWrite (when given) runs on the
// writing thread before each line goes to the disk (a slow disk). Seams do not nest.
class LogFileSeam {
public:
    LogFileSeam(std::string folder, LogClock clock, std::function<void()> beforeWrite = {});
    ~LogFileSeam();
    LogFileSeam(const LogFileSeam&) = delete;
    LogFileSeam& operator=(const LogFileSeam&) = delete;
};
