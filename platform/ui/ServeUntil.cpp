#include "platform/ui/ServeUntil.h"

#include "platform/sys/turns/ShortTurns.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace ui {

void ServeUntil(QEventLoop& loop, const std::function<bool()>& over) {
    // Woken by the other thread when it is done, the window thread runs at once on a busy machine: with the system's
    // turns it waited for a CPU at every hand-off.
    const sys::ShortTurnsWhile turns;
    while (!over()) {
        loop.exec();
        if (!over()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

} // namespace ui
