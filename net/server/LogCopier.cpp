/*
 * Runs posted copies in order on one thread, started by the first Post; m_lock guards the queue
 * and the running copy's interrupt.
 */
#include "net/server/LogCopier.h"

namespace wire {

LogCopier::~LogCopier() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
        m_copies.clear();
        // Empty unless a copy is under way.
        if (m_interrupt) {
            m_interrupt();
        }
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LogCopier::Post(Job copy, Job interrupt) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_copies.emplace_back(std::move(copy), std::move(interrupt));
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
    }
    m_wake.notify_one();
}

void LogCopier::Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_ending || !m_copies.empty(); });
        if (m_ending) {
            return;
        }
        Job copy = std::move(m_copies.front().first);
        m_interrupt = std::move(m_copies.front().second);
        m_copies.pop_front();
        // Released while copying: the destructor needs the lock to call the interrupt, and Post
        // needs it to queue more.
        hold.unlock();
        copy();
        hold.lock();
        m_interrupt = nullptr;
    }
}

} // namespace wire
