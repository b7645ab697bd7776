#pragma once

#include <QObject>
#include <functional>
#include <map>

class QTimerEvent;

namespace ui {

// Timers by the ids the window chooses: Set(id, ms) starts or restarts one, Kill(id) stops it, and each
// tick reaches the handler with the window's id. The owner forwards its timer events to Handle.
class Timers {
public:
    Timers(QObject* owner, std::function<void(int)> onTimer);
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    bool Set(int id, int milliseconds);
    bool Kill(int id);
    void KillAll();
    bool IsRunning(int id) const { return m_running.count(id) != 0; }
    // True when the event belonged to one of these timers (and was handled).
    bool Handle(QTimerEvent* event);

private:
    QObject* m_owner;
    std::function<void(int)> m_onTimer;
    std::map<int, int> m_running; // window id -> Qt id
};

} // namespace ui
