#include "net/server/WorkerPool.h"

#include <algorithm>

namespace wire {
namespace {

thread_local bool t_retire = false;

} // namespace

WorkerPool::WorkerPool(std::size_t maxThreads) : m_maxThreads(std::max<std::size_t>(maxThreads, 1)) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (const std::unique_ptr<Worker>& w : m_threads) {
        w->thread.join();
    }
}

void WorkerPool::RetireThisThread() {
    t_retire = true;
}

void WorkerPool::JoinEnded() {
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if ((*it)->ended) {
            // It has left Run: the join is immediate.
            (*it)->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerPool::Post(Job job) {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        JoinEnded();
        m_queue.push_back(std::move(job));
        if (m_idle < m_queue.size() && m_threads.size() < m_maxThreads) {
            StartThread();
        }
    }
    m_wake.notify_one();
}

void WorkerPool::StartThread() {
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    m_threads.push_back(std::move(worker));
    ++m_idle;
    w->thread = std::thread([this, w] { Run(*w); });
}

std::size_t WorkerPool::Threads() const {
    const std::lock_guard<std::mutex> hold(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_threads.begin(), m_threads.end(), [](const std::unique_ptr<Worker>& w) { return !w->ended; }));
}

void WorkerPool::Run(Worker& self) {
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
        job = nullptr;
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (t_retire) {
            // Its place goes to a new thread when one is needed; this one is joined then.
            self.ended = true;
            // A job posted while this one finished found no free thread and could make none, this one still
            // counting: its thread starts now, not at the next post, which may never come.
            if (!m_stopping && m_queue.size() > m_idle) {
                StartThread();
            }
            return;
        }
        ++m_idle;
    }
}

} // namespace wire
