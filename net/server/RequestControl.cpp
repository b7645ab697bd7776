#include "net/server/RequestControl.h"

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
