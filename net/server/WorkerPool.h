#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads that run the service's requests away from its event loop, so that a long one holds a worker and
// not the service. A thread is made when a job finds none free, up to the most the pool may have (the
// caller posts no more jobs at once than that); a job that waits only for its thread to be made lets the
// newer ones go first, one that waits for a thread to be free goes in the order it came. Threads are made and joined by
// a keeper thread of the pool, never by the one that posts: making one costs most of a millisecond, and
// with hundreds of requests arriving at once the event loop that posts them would spend its turns on it.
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
    // Threads alive now.
    std::size_t Threads() const;
    // From inside a job: its thread ends once the job is done, and a new one takes its place when one is
    // needed (a thread whose priority was lowered cannot have it raised again).
    static void RetireThisThread();

private:
    struct Worker;
    void Run(Worker& self);
    void Keep();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Wakes the keeper: threads are wanted, or some have ended.
    std::condition_variable m_keeperWake;
    std::deque<Job> m_queue;
    struct Worker {
        std::thread thread;
        bool ended = false; // it has left Run
    };
    // Threads the jobs waiting want made now; called with the mutex held.
    std::size_t Wanted() const;

    std::size_t m_maxThreads;
    std::size_t m_idle = 0;
    std::size_t m_ended = 0; // threads that have left Run and wait to be joined
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_threads;
    std::thread m_keeper;
};

} // namespace wire
