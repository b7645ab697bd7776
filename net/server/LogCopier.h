#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// The thread that copies the write-ahead log into the file once the request that left it has been
// answered: a reply never waits for the copy, however long the log has grown. The copies run one after
// another; its end calls off the copy under way (its interrupt), drops those not begun and waits for the
// thread: what was not copied stays in the log for the next opening, so the service's stop never waits
// for a long log.
namespace wire {

class LogCopier {
public:
    using Job = std::function<void()>;

    LogCopier() = default;
    ~LogCopier();
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

    // The copy runs on the copier's thread (made at the first); interrupt stops it from another thread.
    void Post(Job copy, Job interrupt);
    // True once the copier is ending: a copy still under way does no more steps.
    bool Ending() const { return m_ending.load(); }

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<Job, Job>> m_copies;
    Job m_interrupt; // of the copy under way
    std::atomic<bool> m_ending{false};
    std::thread m_thread;
};

} // namespace wire
