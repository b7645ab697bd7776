#pragma once

// A figure of a running process as its /proc status gives it, for tests and benchmarks that watch a program's
// memory from outside.

#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace proctest {

// A line of /proc/<pid>/status in bytes ("VmHWM": the peak resident memory so far, "VmSize": the address
// space); 0 when it cannot be read.
inline std::size_t StatusBytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

} // namespace proctest
