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
    m_toRead.push_back(id);
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void LongRequestWatch::Ended(Id id) {
    m_serving.erase(id);
}

void LongRequestWatch::Clear() {
    m_serving.clear();
    m_toRead.clear();
    m_timer->stop();
}

void LongRequestWatch::Look() {
    if (m_serving.empty()) {
        m_toRead.clear();
        m_timer->stop();
        return;
    }
    if (m_toRead.size() > 2 * m_serving.size() + kReadPerLook) {
        // Requests that ended before their turn came (short ones come and go between two looks).
        m_toRead.clear();
        for (const auto& [id, served] : m_serving) {
            if (!served.control->Lowered()) {
                m_toRead.push_back(id);
            }
        }
    }
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t read = 0; read < kReadPerLook && !m_toRead.empty(); ++read) {
        const Id id = m_toRead.front();
        m_toRead.pop_front();
        const auto it = m_serving.find(id);
        if (it == m_serving.end() || it->second.control->Lowered()) {
            continue; // ended, or lowered by its statement
        }
        // One that computes: a request that waits takes next to nothing of the processors.
        const Served& served = it->second;
        const std::chrono::nanoseconds processor = served.control->ProcessorTime();
        if (processor > kLongProcessorTime && processor * kComputingShare > now - served.since) {
            served.control->LowerPriority();
        }
        if (!served.control->Lowered()) {
            m_toRead.push_back(id);
        }
    }
    for (const auto& [id, served] : m_serving) {
        if (now - served.since > kLongRequest) {
            m_lengthen(id);
        }
    }
    m_looked();
}

} // namespace wire
