#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Threads that run the service's requests away from its event loop, so that a long one holds a worker and
// not the service. Jobs of a lower rank go first; of one rank, in the order they came.
namespace wire {

class WorkerPool {
public:
    using Job = std::function<void()>;

    explicit WorkerPool(std::size_t workers);
    // Waits for the jobs that run; those still queued are dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::uint64_t rank, Job job);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Job> m_queue; // (rank, arrival)
    std::uint64_t m_arrivals = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace wire
