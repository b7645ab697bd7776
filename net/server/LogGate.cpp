#include "net/server/LogGate.h"

namespace wire {

LogGate::LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait)
    : m_limit(limit), m_longestWait(longestWait), m_closesAt(limit) {}

void LogGate::Enter() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_closed) {
        if (m_emptying) {
            m_opened.wait(hold);
        } else if (m_opened.wait_until(hold, m_closedUntil) == std::cv_status::timeout && m_closed && !m_emptying &&
                   Clock::now() >= m_closedUntil) {
            // None of the running requests ended for the whole wait: a long reader. The others go on beside it.
            Open(false);
        }
    }
    ++m_running;
}

void LogGate::Leave(std::uint64_t logBytes) {
    const std::lock_guard<std::mutex> hold(m_lock);
    --m_running;
    if (m_closed) {
        if (m_running == 0) {
            Open(logBytes < m_limit);
        } else {
            // The running ones are ending, only slowly (a busy machine): the wait starts again.
            m_closedUntil = Clock::now() + m_longestWait;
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

void LogGate::Emptying() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_emptying = m_closed;
}

void LogGate::Open(bool emptied) {
    m_closed = false;
    m_emptying = false;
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
