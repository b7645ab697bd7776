#include "net/server/RequestControl.h"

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

// The niceness of a thread serving a long request: it runs when the short ones leave it room.
constexpr int kLongRequestNice = 10;
constexpr int kLeastPriority = 19;

} // namespace

void RequestControl::RunningOnThisThread() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_thread = static_cast<int>(::gettid());
}

bool RequestControl::Finished() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_thread = 0;
    return m_lowered;
}

void RequestControl::LowerPriority() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_thread != 0 && !m_lowered) {
        // Linux gives each thread a niceness of its own; this one goes that much below the service's.
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(m_thread));
        if (errno == 0) {
            m_lowered = ::setpriority(PRIO_PROCESS, static_cast<id_t>(m_thread),
                                      std::min(now + kLongRequestNice, kLeastPriority)) == 0;
        }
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
