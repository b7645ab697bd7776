#pragma once

#include "platform/sys/ProgramPages.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

// Keeps the program's pages in memory across a long work: work that streams gigabytes through the memory's cache (a
// restore writes the database, its journal and a private copy of the backup) makes the kernel let go of the pages no
// thread has touched for a while, and the window thread then waits for each one it needs next, read back behind the
// work's writes. Once the work has run a while, a kept thread beside it notes which pages are in memory; at its end
// the work's worker reads back those that went, before it hands back to the window thread. A work that ends sooner
// pays nothing: the look costs a few milliseconds, as much as a record's read.
class ProgramPagesLook {
public:
    static constexpr std::chrono::milliseconds kAfter{100};

    // Called by the worker as its work begins.
    static std::shared_ptr<ProgramPagesLook> Begin(QThreadPool& threads, std::chrono::milliseconds after = kAfter);
    // Called by the worker as its work ends: calls the look off, or waits for it and reads back what went since.
    void End();

    // Looks taken in this process (for the tests).
    static std::size_t Looks();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_looking = false;
    std::optional<sys::ProgramPages> m_pages;
};
