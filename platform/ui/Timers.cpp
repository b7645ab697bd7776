/*
 * Maps the ids the window chooses to Qt's timer ids and back. The owner must outlive this object,
 * whose destructor still calls it.
 */
#include "platform/ui/Timers.h"

#include <QTimerEvent>

namespace ui {

Timers::Timers(QObject* owner, std::function<void(int)> onTimer) : m_owner(owner), m_onTimer(std::move(onTimer)) {}

Timers::~Timers() {
    KillAll();
}

void Timers::KillAll() {
    for (const auto& [id, qtId] : m_running) {
        m_owner->killTimer(qtId);
    }
    m_running.clear();
}

bool Timers::Set(int id, int milliseconds) {
    // Otherwise a restart would overwrite the Qt id and leave the old timer ticking.
    Kill(id);
    const int qtId = m_owner->startTimer(std::max(0, milliseconds));
    if (qtId == 0) {
        return false;
    }
    m_running[id] = qtId;
    return true;
}

bool Timers::Kill(int id) {
    auto it = m_running.find(id);
    if (it == m_running.end()) {
        return false;
    }
    m_owner->killTimer(it->second);
    m_running.erase(it);
    return true;
}

bool Timers::Handle(QTimerEvent* event) {
    for (const auto& [id, qtId] : m_running) {
        if (qtId == event->timerId()) {
            // Copied because the handler may Kill or Set this id, erasing the entry that id refers
            // to.
            const int windowId = id;
            if (m_onTimer) {
                m_onTimer(windowId);
            }
            return true;
        }
    }
    return false;
}

} // namespace ui
