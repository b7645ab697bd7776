#include "net/server/WorkerPool.h"

#include <algorithm>

namespace wire {

WorkerPool::WorkerPool(std::size_t maxThreads) : m_maxThreads(std::max<std::size_t>(maxThreads, 1)) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

void WorkerPool::Post(Job job) {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_queue.push_back(std::move(job));
        if (m_idle < m_queue.size() && m_threads.size() < m_maxThreads) {
            m_threads.emplace_back([this] { Run(); });
            ++m_idle;
        }
    }
    m_wake.notify_one();
}

std::size_t WorkerPool::Threads() const {
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_threads.size();
}

void WorkerPool::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            --m_idle;
        }
        job();
        const std::lock_guard<std::mutex> hold(m_mutex);
        ++m_idle;
    }
}

} // namespace wire
