#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that run the service's requests away from its event loop, so that a long one holds a worker and
// not the service. Jobs run in the order they came; a thread is made when a job finds none free, up to the
// most the pool may have (the caller posts no more jobs at once than that).
namespace wire {

class WorkerPool {
public:
    using Job = std::function<void()>;

    explicit WorkerPool(std::size_t maxThreads);
    // Waits for the jobs that run; those still queued are dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(Job job);
    std::size_t Threads() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::size_t m_maxThreads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace wire
