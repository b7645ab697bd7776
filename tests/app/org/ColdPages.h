#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

namespace apptest {

// The pages of the objects given, each slow the first time any thread touches it: memory that a busy machine
// moved or dropped from its tables while a large copy ran, as after a restore. Work that visits every such
// object on the window thread stalls it; work that leaves them to a worker does not. The pages are closed
// (no access) and a fault on one waits firstTouch and opens it; a fault anywhere else is a crash as before.
// One at a time; the objects must stay while it lives (their pages are opened again at its end).
class ColdPages {
public:
    ColdPages(const std::vector<const void*>& objects, std::size_t objectSize, std::chrono::microseconds firstTouch) {
        s_pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        s_wait = firstTouch;
        s_pages.clear();
        s_pages.reserve(objects.size() * 2);
        for (const void* object : objects) {
            const auto first = reinterpret_cast<std::uintptr_t>(object);
            s_pages.push_back(PageOf(first));
            s_pages.push_back(PageOf(first + objectSize - 1));
        }
        std::sort(s_pages.begin(), s_pages.end());
        s_pages.erase(std::unique(s_pages.begin(), s_pages.end()), s_pages.end());
        struct sigaction action {};
        action.sa_sigaction = &OnFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &s_previous);
        Protect(PROT_NONE);
    }
    ~ColdPages() {
        Protect(PROT_READ | PROT_WRITE);
        sigaction(SIGSEGV, &s_previous, nullptr);
        s_pages.clear();
    }
    ColdPages(const ColdPages&) = delete;
    ColdPages& operator=(const ColdPages&) = delete;

    std::size_t Pages() const { return s_pages.size(); }

private:
    static std::uintptr_t PageOf(std::uintptr_t address) { return address & ~(s_pageSize - 1); }

    // A run of neighbouring pages at once: a call each took the test longer than the road it prepares.
    static void Protect(int access) {
        for (std::size_t i = 0; i < s_pages.size();) {
            std::size_t end = i + 1;
            while (end < s_pages.size() && s_pages[end] == s_pages[end - 1] + s_pageSize) {
                ++end;
            }
            mprotect(reinterpret_cast<void*>(s_pages[i]), (end - i) * s_pageSize, access);
            i = end;
        }
    }

    // Only calls that a signal handler may make.
    static void OnFault(int, siginfo_t* info, void*) {
        const std::uintptr_t page = PageOf(reinterpret_cast<std::uintptr_t>(info->si_addr));
        if (!std::binary_search(s_pages.begin(), s_pages.end(), page)) {
            sigaction(SIGSEGV, &s_previous, nullptr);
            return;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(s_wait).count();
        timespec pause{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        while (nanosleep(&pause, &pause) != 0) {
        }
        mprotect(reinterpret_cast<void*>(page), s_pageSize, PROT_READ | PROT_WRITE);
    }

    static inline std::vector<std::uintptr_t> s_pages;
    static inline std::uintptr_t s_pageSize = 4096;
    static inline std::chrono::microseconds s_wait{0};
    static inline struct sigaction s_previous {};
};

} // namespace apptest
