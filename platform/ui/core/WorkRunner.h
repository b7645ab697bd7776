#pragma once

#include "platform/ui/core/WorkMonitor.h"

#include <chrono>
#include <functional>
#include <string>

// Long work of code that lies below the program's windows (the office viewer converting a document) runs
// through the program's one runner of long work without knowing it: the program installs the runner here
// once; without one the work simply runs, with a monitor that shows nothing.
namespace ui {

using WorkBody = std::function<void(WorkMonitor&)>;
// Runs the body under a wait window with the text: on a worker thread (onWorker: the body touches no
// widget and no database of the program) or on the calling thread in slices (the body calls Tick). With
// showAfter, the window shows only once the work has run that long.
using WorkRunner = std::function<void(const std::string& text, bool onWorker, const WorkBody& body,
                                      std::chrono::milliseconds showAfter)>;

void SetWorkRunner(WorkRunner runner);
void RunWork(const std::string& text, bool onWorker, const WorkBody& body,
             std::chrono::milliseconds showAfter = std::chrono::milliseconds(0));

} // namespace ui
