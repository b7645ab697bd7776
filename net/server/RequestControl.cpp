#include "net/server/RequestControl.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wire {

void RequestControl::Cancel(const std::string& why) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_cancelled.load()) {
        return;
    }
    m_why = why;
    m_cancelled = true;
    if (m_interrupt) {
        m_interrupt();
    }
}

std::string RequestControl::Why() const {
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_why;
}

bool RequestControl::SetInterrupt(std::function<void()> interrupt) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_cancelled.load()) {
        return false;
    }
    m_interrupt = std::move(interrupt);
    return true;
}

void RequestControl::ClearInterrupt() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_interrupt = nullptr;
}

namespace {

// The lowest niceness there is.
constexpr int kLeastPriority = 19;

std::chrono::nanoseconds ClockNow(clockid_t clock) {
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) {
        return std::chrono::nanoseconds(0);
    }
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

} // namespace

void RequestControl::RunningOnThisThread() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_thread = static_cast<int>(::gettid());
    if (::pthread_getcpuclockid(::pthread_self(), &m_threadClock) != 0) {
        m_threadClock = CLOCK_THREAD_CPUTIME_ID; // read on another thread it tells nothing: never long
    }
    m_processorAtStart = ClockNow(m_threadClock);
    errno = 0;
    m_startNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(m_thread));
    if (errno != 0) {
        m_stepped = true; // a level it cannot read it does not step from
    }
}

void RequestControl::ServingNext() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_replyLeaving.store(false);
    // The same thread at the same level: only its clock starts again.
    if (m_thread != 0) {
        m_processorAtStart = ClockNow(m_threadClock);
    }
}

std::chrono::nanoseconds RequestControl::ProcessorTime() const {
    const std::lock_guard<std::mutex> hold(m_mutex);
    // The thread is alive while it is set: Finished clears it before the thread can end.
    if (m_thread == 0 || m_threadClock == CLOCK_THREAD_CPUTIME_ID) {
        return std::chrono::nanoseconds(0);
    }
    return ClockNow(m_threadClock) - m_processorAtStart;
}

bool RequestControl::Finished() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_thread = 0;
    return m_lowered.load();
}

void RequestControl::WhileComputing() {
    if (m_stepped.load(std::memory_order_relaxed)) {
        return;
    }
    // Read on its own thread: no lock needed for the clock, the start was set on this thread too.
    if (ClockNow(CLOCK_THREAD_CPUTIME_ID) - m_processorAtStart < kFirstStepAfter) {
        return;
    }
    const std::lock_guard<std::mutex> hold(m_mutex);
    LowerTo(kFirstStep);
    m_stepped = true; // once: a thread that could not be lowered is not asked again
}

void RequestControl::LowerPriority() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    LowerTo(kLowered);
}

void RequestControl::LowerTo(int below) {
    if (m_thread == 0 || below <= m_below) {
        return;
    }
    // Linux gives each thread a niceness of its own; this one goes that much below where it began.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(m_thread), std::min(m_startNice + below, kLeastPriority)) == 0) {
        m_below = below;
        m_lowered = true;
    }
}

void RequestControl::HoldUntilSent(std::function<void()> giveBack) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_giveBack = std::move(giveBack);
}

void RequestControl::Sent() {
    std::function<void()> giveBack;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        giveBack.swap(m_giveBack);
    }
    if (giveBack) {
        giveBack();
    }
}

} // namespace wire
