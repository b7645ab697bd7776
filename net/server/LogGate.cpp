#include "net/server/LogGate.h"

#include <algorithm>

namespace wire {
namespace {

// How often a request waiting at the gate looks whether it was called off.
constexpr std::chrono::milliseconds kCallOffCheck{50};

} // namespace

LogGate::LogGate(std::uint64_t limit, std::chrono::milliseconds longestWait)
    : m_limit(limit), m_longestWait(longestWait), m_closesAt(limit) {}

std::optional<LogGate::Ticket> LogGate::Enter(const std::function<bool()>& calledOff, StopReader stopReader) {
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_closed) {
        if (calledOff && calledOff()) {
            return std::nullopt;
        }
        const Clock::time_point now = Clock::now();
        if (!m_emptying && now >= m_closedUntil) {
            if (m_readers.empty() || m_readersStopped) {
                // A long writer, or readers that did not end when told: the others go on beside them.
                Open(false);
                break;
            }
            // None of the running requests ended for the whole wait: the readers among them are long ones.
            // They are stopped and waited for once more.
            for (const auto& [ticket, stop] : m_readers) {
                stop();
            }
            m_readers.clear();
            m_readersStopped = true;
            m_closedUntil = now + m_longestWait;
            continue;
        }
        m_opened.wait_until(hold, m_emptying ? now + kCallOffCheck : std::min(m_closedUntil, now + kCallOffCheck));
    }
    ++m_running;
    const Ticket ticket = m_nextTicket++;
    if (stopReader) {
        m_readers.emplace(ticket, std::move(stopReader));
    }
    return ticket;
}

void LogGate::Finished(Ticket ticket) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_readers.erase(ticket);
}

void LogGate::Leave(Ticket ticket, std::uint64_t logBytes, bool afterEmptying) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_readers.erase(ticket);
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
        m_readersStopped = false;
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
