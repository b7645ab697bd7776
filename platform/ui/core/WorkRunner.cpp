#include "platform/ui/core/WorkRunner.h"

#include <utility>

namespace ui {
namespace {

WorkRunner& Runner() {
    static WorkRunner runner;
    return runner;
}

} // namespace

void SetWorkRunner(WorkRunner runner) {
    Runner() = std::move(runner);
}

void RunWork(const std::string& text, bool onWorker, const WorkBody& body, std::chrono::milliseconds showAfter) {
    if (Runner()) {
        Runner()(text, onWorker, body, showAfter);
        return;
    }
    NoWorkMonitor quiet;
    body(quiet);
}

} // namespace ui
