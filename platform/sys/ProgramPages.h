#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sys {

// The pages of the files the program has mapped (its code, its libraries', the fonts it reads) that the memory
// holds at one moment. Work that streams gigabytes through the memory's cache (a restore writes the database, its
// journal and a private copy of the backup) makes the kernel let go of the pages no thread has touched for a while;
// the window thread then waits for each one it needs next, read back behind the work's writes on the disk. A worker
// takes a look before its work and brings back afterwards what went, before it hands back to the window thread.
//
// Nothing here can fault: pages are looked at with mincore and read back with madvise, both of which only answer
// an error for a range that is no longer mapped.
class ProgramPages {
public:
    // The resident pages of the process's readable mappings of files, now.
    [[nodiscard]] static ProgramPages Resident();

    // Reads back the pages that were resident at the look and are not now, waiting until they are in; answers how
    // many pages it asked for. Pages that were not resident at the look stay where they are.
    std::size_t BringBack() const;

private:
    struct Mapping {
        std::uintptr_t start = 0;
        std::size_t length = 0;
        std::vector<unsigned char> resident; // one flag a page, from mincore
    };

    std::vector<Mapping> m_mappings;
};

} // namespace sys
