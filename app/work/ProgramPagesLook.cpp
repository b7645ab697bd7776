/*
 * A pooled job sleeps until the delay passes or End wakes it; past the delay it takes the look,
 * which End waits for and then uses to bring the pages back.
 */
#include "app/work/ProgramPagesLook.h"

#include <QThreadPool>

#include <atomic>

namespace {

std::atomic<std::size_t> g_looks{0};

} // namespace

std::shared_ptr<ProgramPagesLook> ProgramPagesLook::Begin(QThreadPool& threads, std::chrono::milliseconds after) {
    auto look = std::make_shared<ProgramPagesLook>();
    // The job holds its own shared pointer, so the look outlives a caller that lets go first.
    threads.start([look, after] {
        std::unique_lock lock(look->m_mutex);
        if (look->m_changed.wait_for(lock, after, [&look] { return look->m_ended; })) {
            return; // the work ended first
        }
        // Set under the lock before Resident runs without it: this flag makes End wait for the
        // pages.
        look->m_looking = true;
        lock.unlock();
        sys::ProgramPages pages = sys::ProgramPages::Resident();
        lock.lock();
        look->m_pages = std::move(pages);
        look->m_looking = false;
        ++g_looks;
        look->m_changed.notify_all();
    });
    return look;
}

void ProgramPagesLook::End() {
    std::unique_lock lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_looking; });
    if (m_pages) {
        const sys::ProgramPages pages = std::move(*m_pages);
        m_pages.reset();
        lock.unlock();
        pages.BringBack();
    }
}

std::size_t ProgramPagesLook::Looks() {
    return g_looks.load();
}
