#pragma once

#include <string>
#include <string_view>
#include <vector>

// The processes of the machine and the starting of programs.
namespace sys {

struct ProcessEntry {
    int pid = 0;
    // The file name of the process's program (without folder); the short command name when the
    // program file of another user's process cannot be read.
    std::string name;
};

// The running processes in ascending id order; empty when the process table cannot be read.
std::vector<ProcessEntry> ListProcesses();

// The full paths of the files mapped into this process (the program and its libraries), each once, in
// the order of their first mapping.
std::vector<std::string> LoadedModulePaths();

// A command line split into words at blanks; double quotes keep blanks inside a word, as command lines
// of the system quote program paths. Nothing is expanded.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

struct SpawnOptions {
    bool lowestPriority = false; // the new process runs at the idlest priority (nice 19)
    bool wait = false;           // wait for its end and answer its exit status
};

// Starts the program (a bare name is looked up in PATH) with the arguments; argv[0] is the program.
// Answers the new process's id, or its exit status with wait; -1 when it cannot be started. Processes
// not waited for are reaped in the background.
int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

} // namespace sys
