#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

// Readers that overlap without a pause beside a writer keep the write-ahead log from ever starting over:
// one of them always holds a view older than the last write, so the log never goes into the file whole.
// Once a request ends and finds the log past its limit, the gate closes: new requests wait in front of it
// until the running ones have ended and the last of them has emptied the log, then all go on. While the
// running ones keep ending (however slowly, on a busy machine) the gate waits for them: their number is
// bounded, as is the wait for each next one to end. Once none has ended for the whole wait, the readers
// still running are long ones: they are stopped (their clients are told why), the last of them empties
// the log, and the gate opens. Only a long writer is waited out: it holds no view older than its own
// start, and the gate opens beside it without the log emptied. A request waiting here holds no connection
// and no transaction, so none can wait for it.
namespace wire {

class LogGate {
public:
    using Clock = std::chrono::steady_clock;
    using Ticket = std::uint64_t;
    // Makes a running reader end at once; called at most once, with the gate's lock held, from the thread of
    // a request waiting here (so it only tells, and never waits).
    using StopReader = std::function<void()>;

    // limit: the log's size past which the gate closes; longestWait: how long it stays closed while none of
    // the running requests ends, before the readers among them are stopped.
    LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait);

    // Before a request uses the database: waits while the gate is closed, then counts the request as running
    // until it leaves with its ticket. stopReader: for a request that only reads, how to stop it while it
    // holds the log back; empty for one that writes. Nothing, with nothing counted, once calledOff tells so
    // while it waits (the service stops, its client went).
    std::optional<Ticket> Enter(const std::function<bool()>& calledOff = {}, StopReader stopReader = {});
    // The last running request begins to empty the log (underWay), or could not after all: requests that find
    // the gate closed until it is done wait for it however long the copy takes on a busy disk (it is bounded
    // by the log, and what they would write would only lengthen it).
    void Emptying(bool underWay);
    // The request's statements are over: it is not stopped any more (what its stop uses may go from now),
    // though its pass may still go on to the log's copy.
    void Finished(Ticket ticket);
    // The request has ended; logBytes: the log's size now. afterEmptying: it was the one that emptied the log.
    void Leave(Ticket ticket, std::uint64_t logBytes, bool afterEmptying = false);

    // The size at which the gate closes next: the limit, twice as much after each time a long writer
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
    Ticket m_nextTicket = 1;
    // The running requests that only read, with what stops them; emptied of those told to stop.
    std::map<Ticket, StopReader> m_readers;
    bool m_closed = false;
    bool m_emptying = false;
    // The readers have been told to stop while the gate is closed: the next wait without an end opens it.
    bool m_readersStopped = false;
    Clock::time_point m_closedUntil;
};

} // namespace wire
