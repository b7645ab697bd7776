#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Readers that overlap without a pause beside a writer keep the write-ahead log from ever starting over:
// one of them always holds a view older than the last write, so the log never goes into the file whole.
// Once a request ends and finds the log past its limit, the gate closes: new requests wait in front of it
// until the running ones have ended and the last of them has emptied the log, then all go on. The wait is
// short and bounded (a long reader keeps the gate closed no longer than that), a request is delayed and
// never refused, and a request waiting here holds no connection and no transaction, so none can wait for it.
namespace wire {

class LogGate {
public:
    using Clock = std::chrono::steady_clock;

    // limit: the log's size past which the gate closes; longestWait: how long it stays closed at most.
    LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait);

    // Before a request uses the database: waits while the gate is closed, then counts the request as running.
    void Enter();
    // The request has ended (and emptied the log when it was the last to run); logBytes: the log's size now.
    void Leave(std::uint64_t logBytes);

    // The size at which the gate closes next: the limit, twice as much after each time the running requests
    // outlasted the wait (so that a long reader delays the others a few times, not at every limit's worth).
    std::uint64_t ClosesAt() const;
    bool IsClosed() const;

private:
    void Open(bool emptied);

    const std::uint64_t m_limit;
    const std::chrono::milliseconds m_longestWait;
    mutable std::mutex m_lock;
    std::condition_variable m_opened;
    std::uint64_t m_closesAt;
    std::size_t m_running = 0;
    bool m_closed = false;
    Clock::time_point m_closedUntil;
};

} // namespace wire
