#pragma once

#include "platform/ui/core/WorkMonitor.h"

#include <chrono>
#include <functional>
#include <string>

// Long work of code that lies below the program's windows (the office viewer converting a document, a
// request waiting for the data service) runs through the runner that code is given. The program gives its
// own runner of long work, with the wait window; tools and the tests of the logic give the direct one.
namespace ui {

using WorkBody = std::function<void(WorkMonitor&)>;

class WorkRunner {
public:
    virtual ~WorkRunner() = default;

    // Runs the body under a wait window with the text: on a worker thread (onWorker: the body touches no
    // widget and no database of the program) or on the calling thread in slices (the body calls Tick). With
    // showAfter, the window shows only once the work has run that long.
    void Run(const std::string& text, bool onWorker, const WorkBody& body,
             std::chrono::milliseconds showAfter = std::chrono::milliseconds(0)) {
        Execute(text, onWorker, body, showAfter);
    }

protected:
    virtual void Execute(const std::string& text, bool onWorker, const WorkBody& body,
                         std::chrono::milliseconds showAfter) = 0;
};

// How many runs of long work with a window are under way on the window thread (a nested run counts too);
// the program's runner keeps the count. While one runs, the windows open before it take no input.
int LongWorkDepth();
void EnterLongWork();
void LeaveLongWork();

// Runs the body at once on the calling thread with a monitor that shows nothing: for code that has no
// window to keep alive (tools, batch runs, the tests of the logic).
WorkRunner& DirectRunner();

} // namespace ui
