#include "platform/ui/ServeUntil.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace ui {

void ServeUntil(QEventLoop& loop, const std::function<bool()>& over) {
    while (!over()) {
        loop.exec();
        if (!over()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

} // namespace ui
