#include "platform/sys/ProgramPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sys {
namespace {

#ifndef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ = 22;
#endif

std::size_t PageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Reads the run of pages back in and waits for them. A kernel without MADV_POPULATE_READ (before 5.14) is asked
// to read them ahead, which it starts without waiting.
void ReadBack(std::uintptr_t start, std::size_t length) {
    void* address = reinterpret_cast<void*>(start);
    if (::madvise(address, length, MADV_POPULATE_READ) != 0 && errno == EINVAL) {
        (void)::madvise(address, length, MADV_WILLNEED);
    }
}

} // namespace

ProgramPages ProgramPages::Resident() {
    ProgramPages pages;
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return pages;
    }
    const std::size_t page = PageSize();
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[8] = {};
        unsigned long inode = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %lu %n", &start, &end, perms, &inode, &pathAt) < 4) {
            continue;
        }
        // Readable mappings of files only: no anonymous memory (never let go without swap), no device.
        const char* path = line + pathAt;
        if (perms[0] != 'r' || inode == 0 || path[0] != '/' || std::strncmp(path, "/dev/", 5) == 0 || end <= start) {
            continue;
        }
        Mapping mapping;
        mapping.start = start;
        mapping.length = end - start;
        mapping.resident.resize((mapping.length + page - 1) / page);
        if (::mincore(reinterpret_cast<void*>(start), mapping.length, mapping.resident.data()) == 0) {
            pages.m_mappings.push_back(std::move(mapping));
        }
    }
    std::fclose(maps);
    return pages;
}

std::size_t ProgramPages::BringBack() const {
    const std::size_t page = PageSize();
    std::size_t asked = 0;
    std::vector<unsigned char> now;
    for (const Mapping& mapping : m_mappings) {
        now.assign(mapping.resident.size(), 0);
        if (::mincore(reinterpret_cast<void*>(mapping.start), mapping.length, now.data()) != 0) {
            continue; // unmapped since the look
        }
        // Each run of pages that went is read back in one request.
        std::size_t i = 0;
        while (i < now.size()) {
            if ((mapping.resident[i] & 1) == 0 || (now[i] & 1) != 0) {
                ++i;
                continue;
            }
            const std::size_t first = i;
            while (i < now.size() && (mapping.resident[i] & 1) != 0 && (now[i] & 1) == 0) {
                ++i;
            }
            ReadBack(mapping.start + first * page, (i - first) * page);
            asked += i - first;
        }
    }
    return asked;
}

} // namespace sys
