#include "net/server/LogGate.h"

#include <algorithm>

namespace wire {
namespace {

// How often a request waiting at the gate looks whether it was called off.
constexpr std::chrono::milliseconds kCallOffCheck{50};

} // namespace

LogGate::LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait)
    : m_limit(limit), m_longestWait(longestWait), m_closesAt(limit) {}

bool LogGate::Enter(const std::function<bool()>& calledOff) {
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_closed) {
        if (calledOff && calledOff()) {
            return false;
        }
        const Clock::time_point now = Clock::now();
        if (!m_emptying && now >= m_closedUntil) {
            // None of the running requests ended for the whole wait: a long reader. The others go on beside it.
            Open(false);
            break;
        }
        m_opened.wait_until(hold, m_emptying ? now + kCallOffCheck : std::min(m_closedUntil, now + kCallOffCheck));
    }
    ++m_running;
    return true;
}

void LogGate::Leave(std::uint64_t logBytes, bool afterEmptying) {
    const std::lock_guard<std::mutex> hold(m_lock);
    --m_running;
    if (afterEmptying) {
        m_emptying = false;
    }
    if (m_closed) {
        if (m_running == 0) {
            Open(logBytes < m_limit);
        } else {
            // The running ones are ending, only slowly (a busy machine): the wait starts again.
            m_closedUntil = Clock::now() + m_longestWait;
            m_opened.notify_all();
        }
        return;
    }
    if (logBytes >= m_closesAt && m_running > 0) {
        m_closed = true;
        m_closedUntil = Clock::now() + m_longestWait;
    } else if (m_running == 0 && logBytes < m_limit) {
        m_closesAt = m_limit;
    }
}

void LogGate::Emptying(bool underWay) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_emptying = underWay;
    m_opened.notify_all();
}

void LogGate::Open(bool emptied) {
    m_closed = false;
    m_closesAt = emptied ? m_limit : m_closesAt * 2;
    m_opened.notify_all();
}

std::uint64_t LogGate::ClosesAt() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_closesAt;
}

bool LogGate::IsClosed() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_closed;
}

} // namespace wire
