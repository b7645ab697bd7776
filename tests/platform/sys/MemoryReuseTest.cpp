// Blocks of a few megabytes, made and freed by one worker after another as each record opened decodes its page
// picture, are served again from the heap, not as fresh pages that fault on first touch.
#include "platform/sys/MemoryReuse.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// What a worker does with a page picture: its decoded pixels and a copy of them, freed before it ends.
long PageFaultsOfAWorker(std::size_t bytes) {
    long faults = 0;
    std::thread worker([bytes, &faults] {
        const long before = ThreadPageFaults();
        auto* decoded = static_cast<char*>(std::malloc(bytes));
        auto* copy = static_cast<char*>(std::malloc(bytes));
        if (decoded != nullptr && copy != nullptr) {
            std::memset(decoded, 0x5a, bytes);
            std::memcpy(copy, decoded, bytes);
        }
        // Kept from being left out by the compiler: the blocks are read after they were written.
        volatile char seen = decoded != nullptr && copy != nullptr ? copy[bytes / 2] : 0;
        (void)seen;
        std::free(decoded);
        std::free(copy);
        faults = ThreadPageFaults() - before;
    });
    worker.join();
    return faults;
}

TEST(MemoryReuse, PictureSizedBlocksOfOneWorkerAreReusedByTheNext) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the C library's";
#endif
    sys::KeepLargeBlocksForReuse();
    const std::size_t picture = std::size_t{827} * 1169 * 4;
    const long pages = static_cast<long>(picture / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    PageFaultsOfAWorker(picture); // the heap grows once
    for (int worker = 0; worker < 3; ++worker) {
        EXPECT_LT(PageFaultsOfAWorker(picture), pages / 10) << "worker " << worker;
    }
}

} // namespace
