#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

// Readers that overlap without a pause beside a writer keep the write-ahead log from ever starting over:
// one of them always holds a view older than the last write, so the log never goes into the file whole.
// Once a request ends and finds the log past its limit, the gate closes: new requests wait in front of it
// until the running ones have ended and the last of them has emptied the log, then all go on. While the
// running ones keep ending (however slowly, on a busy machine) the gate waits for them: their number is
// bounded, as is the wait for each next one to end. Once none has ended for the whole wait, one of them is
// a long reader and the gate opens without the log emptied. A request is delayed and never refused, and a
// request waiting here holds no connection and no transaction, so none can wait for it.
namespace wire {

class LogGate {
public:
    using Clock = std::chrono::steady_clock;

    // limit: the log's size past which the gate closes; longestWait: how long it stays closed at most while
    // none of the running requests ends.
    LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait);

    // Before a request uses the database: waits while the gate is closed, then counts the request as running.
    // False, with nothing counted, once calledOff tells so while it waits (the service stops, its client went).
    bool Enter(const std::function<bool()>& calledOff = {});
    // The last running request begins to empty the log (underWay), or could not after all: requests that find
    // the gate closed until it is done wait for it however long the copy takes on a busy disk (it is bounded
    // by the log, and what they would write would only lengthen it).
    void Emptying(bool underWay);
    // The request has ended; logBytes: the log's size now. afterEmptying: it was the one that emptied the log.
    void Leave(std::uint64_t logBytes, bool afterEmptying = false);

    // The size at which the gate closes next: the limit, twice as much after each time a long reader
    // outlasted the wait (so that it delays the others a few times, not at every limit's worth), the limit
    // again once the log is emptied.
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
    bool m_emptying = false;
    Clock::time_point m_closedUntil;
};

} // namespace wire
