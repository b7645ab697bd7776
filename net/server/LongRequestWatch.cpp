/*
 * Keeps the requests between Began and Ended in a map and looks at them on a repeating timer,
 * lowering the priority of those that compute and reporting those served long.
 */
#include "net/server/LongRequestWatch.h"

#include <QTimer>

namespace wire {

LongRequestWatch::LongRequestWatch(std::function<void(Id)> lengthen, std::function<void()> looked)
    : m_lengthen(std::move(lengthen)), m_looked(std::move(looked)), m_timer(std::make_unique<QTimer>()) {
    m_timer->setInterval(static_cast<int>(kLook.count()));
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Look(); });
}

LongRequestWatch::~LongRequestWatch() = default;

void LongRequestWatch::Began(Id id, std::shared_ptr<RequestControl> control) {
    m_serving[id] = Served{std::move(control), std::chrono::steady_clock::now()};
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void LongRequestWatch::Ended(Id id) {
    m_serving.erase(id);
}

void LongRequestWatch::Clear() {
    m_serving.clear();
    m_timer->stop();
}

void LongRequestWatch::Look() {
    // The timer stops here rather than in Ended, so requests that follow closely do not restart it
    // each time.
    if (m_serving.empty()) {
        m_timer->stop();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [id, served] : m_serving) {
        // One that computes: a request that waits takes next to nothing of the processors.
        const std::chrono::nanoseconds processor = served.control->ProcessorTime();
        // With 30 ms of processor time, a request served for 600 ms computes (750 > 600); one
        // served for a second does not.
        if (processor > kLongProcessorTime && processor * kComputingShare > now - served.since) {
            served.control->LowerPriority();
        }
        // Told again at each look while the request lasts; m_lengthen must not change m_serving,
        // which is being walked.
        if (now - served.since > kLongRequest) {
            m_lengthen(id);
        }
    }
    m_looked();
}

} // namespace wire
