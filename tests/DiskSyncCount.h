#pragma once

// Counts the waits for the disk (fsync, fdatasync, syncfs, sync) that the test program makes, its libraries
// included: the program's own definitions stand in front of the C library's and hand each call on. Include
// this header in one source file of a test program only.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace disksync {

inline std::atomic<int> g_calls{0};

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The disk waits made while it lives.
class Count {
public:
    Count() : m_start(g_calls.load()) {}
    int Calls() const { return g_calls.load() - m_start; }

private:
    int m_start;
};

} // namespace disksync

extern "C" {

int fsync(int fd) {
    ++disksync::g_calls;
    static const auto next = disksync::Next<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    ++disksync::g_calls;
    static const auto next = disksync::Next<int (*)(int)>("fdatasync");
    return next(fd);
}

int syncfs(int fd) noexcept {
    ++disksync::g_calls;
    static const auto next = disksync::Next<int (*)(int)>("syncfs");
    return next(fd);
}

void sync() noexcept {
    ++disksync::g_calls;
    static const auto next = disksync::Next<void (*)()>("sync");
    next();
}
}
