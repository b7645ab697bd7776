#pragma once

#include <atomic>

// Whether anyone waits for the service (a request for a worker, a frame for room in the memory account), as
// a descriptor that is readable exactly while someone does: a worker waiting on its own client's next request
// polls it beside that client's socket and leaves the wait at once when others need what it holds.
namespace wire {

class WaitingSignal {
public:
    WaitingSignal();
    ~WaitingSignal();
    WaitingSignal(const WaitingSignal&) = delete;
    WaitingSignal& operator=(const WaitingSignal&) = delete;

    // On the event loop, whenever who waits may have changed; only a change costs a system call.
    void Set(bool waiting);
    // From any thread.
    bool IsSet() const { return m_set.load(); }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_set{false};
};

} // namespace wire
