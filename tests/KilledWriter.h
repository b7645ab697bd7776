#pragma once

#include "platform/sys/files/PendingOutput.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// A writer of a whole file that ends without a word (a kill) while it writes: its partial file stays beside
// the target, with its record among the pending outputs of the cache folder given (the value XDG_CACHE_HOME
// has for the program that is to find it; empty: this process's own). The partial file's path, or "" when
// none could be made.
inline std::string LeaveAKilledWriter(const std::string& target, const std::string& bytes,
                                      const std::string& cacheHome = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!cacheHome.empty()) {
            ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        }
        auto* pending = new sys::PendingOutput; // never destroyed: the process just ends
        const int fd = pending->Create(target);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        const std::string path = ok ? pending->Path() : std::string();
        ::_exit(::write(pipeFds[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string path;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        path.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return path;
}
