#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include <time.h>

#include "net/server/MemoryAccount.h"

// What the service's host and the one who serves a request share about it: the host may call the request
// off (its client went, the service stops) from its event loop, and a statement running for it is then
// interrupted at once; and the host says how many reply bytes the service may hold while it is served.
namespace wire {

class RequestControl {
public:
    explicit RequestControl(std::size_t replyAllowance = std::numeric_limits<std::size_t>::max(),
                            std::shared_ptr<const std::atomic<std::size_t>> unsent = nullptr)
        : m_replyAllowance(replyAllowance), m_unsent(std::move(unsent)) {}
    ~RequestControl() { Sent(); }
    RequestControl(const RequestControl&) = delete;
    RequestControl& operator=(const RequestControl&) = delete;

    // From any thread: the request is to end as soon as it can, for the reason given (the text its client
    // is answered with, empty when its client has gone). Only the first call counts.
    void Cancel(const std::string& why);
    bool Cancelled() const { return m_cancelled.load(); }
    std::string Why() const;

    // While something that can be interrupted works for the request, a cancel calls its interrupt (on the
    // cancelling thread). False, with nothing kept, when the request is already cancelled.
    bool SetInterrupt(std::function<void()> interrupt);
    // Once it returns, no interrupt runs any more.
    void ClearInterrupt();

    // How many reply bytes the service may hold, with those unsent, while this request is served; and how
    // many are unsent now (kept up to date by the host; 0 when none tells).
    std::size_t ReplyAllowance() const { return m_replyAllowance; }
    std::size_t UnsentNow() const { return m_unsent ? m_unsent->load() : 0; }
    // The service's memory account the request's results are built within (none: no account but the
    // allowance).
    void SetAccount(std::shared_ptr<MemoryAccount> account) { m_account = std::move(account); }
    const std::shared_ptr<MemoryAccount>& Account() const { return m_account; }

    // The thread that serves the request: while it does, a request that has taken much processor time may
    // be given a lower priority, so that the short requests of other clients keep the processors.
    // Finished tells whether that happened (the thread cannot take its priority back).
    void RunningOnThisThread();
    bool Finished();
    // The processor time the serving thread has spent on the request so far (none before it runs or after).
    std::chrono::nanoseconds ProcessorTime() const;
    // Runs the serving thread kLowered below the level it had when the request began (the watch's rule:
    // it has computed long and takes a good share of the processors).
    void LowerPriority();
    bool Lowered() const { return m_lowered.load(std::memory_order_relaxed); }
    // On the serving thread while its statements compute: once the request has taken kFirstStepAfter of
    // processor time the thread steps kFirstStep below its level, without waiting for the watch. With
    // hundreds of long statements the watch on the event loop waits long for a processor itself, and
    // every new request would share the processors equally with all of them until it looked. The step is
    // small, so that a reader lowered on a crowded machine still gets a fair part of a processor.
    void WhileComputing();
    static constexpr std::chrono::milliseconds kFirstStepAfter{5};
    static constexpr int kFirstStep = 4;
    static constexpr int kLowered = 10;

    // The memory the request's reply takes is given back (giveBack runs, once) when the host has queued
    // the reply or has none to queue: until then it counts as the reply being built.
    void HoldUntilSent(std::function<void()> giveBack);
    void Sent();

    // From the serving thread: its reply goes to the client's socket from now on (told before the first
    // byte), and afterwards whether part of it stayed behind. From the first byte a client may take its
    // answer and leave while the serving thread has not yet said so: until the host takes the worker's
    // result, a request whose reply left whole is served though its connection still shows it busy.
    void ReplyLeaving() { m_replyLeaving.store(true); }
    void ReplyLeftInPart() { m_replyLeaving.store(false); }
    bool HasReplyLeft() const { return m_replyLeaving.load(); }
    // From the serving thread, not lowered: it serves the connection's next request under the same control,
    // its processor time counted afresh.
    void ServingNext();

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
    std::string m_why;
    std::function<void()> m_interrupt;
    std::size_t m_replyAllowance;
    std::shared_ptr<const std::atomic<std::size_t>> m_unsent;
    std::shared_ptr<MemoryAccount> m_account;
    std::function<void()> m_giveBack;
    // Lowers the serving thread to `below` under its level at the start, never raising it; with the mutex.
    void LowerTo(int below);

    int m_thread = 0; // while it runs
    clockid_t m_threadClock{};
    std::chrono::nanoseconds m_processorAtStart{0};
    int m_startNice = 0;
    int m_below = 0; // how far below its start the thread runs now
    std::atomic<bool> m_lowered{false};
    // WhileComputing has nothing more to do (stepped, or the step could not be taken).
    std::atomic<bool> m_stepped{false};
    std::atomic<bool> m_replyLeaving{false};
};

} // namespace wire
