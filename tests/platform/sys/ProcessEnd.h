#pragma once

// Whether a process a test started (or one it started in turn) has ended.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// True once the process is gone, or a zombie waiting for its parent unless it must be collected too; waits up
// to the time.
inline bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, bool collected = false) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z' && !collected) {
            return true;
        }
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
