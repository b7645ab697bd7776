#pragma once

#include <functional>

class QEventLoop;

namespace ui {

// The window thread's wait for something another thread does (work on a worker, a bounded wait's timer): runs
// the loop, serving events, until over() holds; whoever makes it hold ends the loop afterwards (a queued quit).
// Once the program has been told to end (a logout, a request to end: every event loop ends), a loop's exec returns
// at once until the program's own loop has ended: the events are then waited for one at a time, so that the
// thread still serves those who wait for it (the work's reports, its requests to the data channel) and does not
// spin.
void ServeUntil(QEventLoop& loop, const std::function<bool()>& over);

} // namespace ui
