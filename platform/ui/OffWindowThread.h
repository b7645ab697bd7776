#pragma once

#include <chrono>
#include <functional>

// Work that must not hold the window thread, in the windows that have no runner of long work of their own (the
// installer's wizard, the connection settings that the data service's window shares): the work runs on a
// thread of its own while the calling window thread keeps handling events (painting, timers, the message boxes
// the work shows) in a loop of its own. The caller keeps its controls from starting the work again meanwhile.
// Without an application object the work simply runs on the calling thread.
namespace ui {

// Returns once the work has ended; an exception the work throws is thrown again here.
void RunOffWindowThread(const std::function<void()>& work);

// Returns true once the work has ended, false when the bound passed first: the work then goes on alone on
// its thread and ends by itself, so it owns all it touches (its thread keeps the function object).
bool RunOffWindowThread(std::function<void()> work, std::chrono::milliseconds bound);

} // namespace ui
