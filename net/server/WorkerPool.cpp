#include "net/server/WorkerPool.h"

namespace wire {

WorkerPool::WorkerPool(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) {
        m_threads.emplace_back([this] { Run(); });
    }
}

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

void WorkerPool::Post(std::uint64_t rank, Job job) {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_queue.emplace(std::make_pair(rank, m_arrivals++), std::move(job));
    }
    m_wake.notify_one();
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
            job = std::move(m_queue.begin()->second);
            m_queue.erase(m_queue.begin());
        }
        job();
    }
}

} // namespace wire
