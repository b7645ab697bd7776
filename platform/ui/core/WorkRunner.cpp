/*
 * Runs work directly on the calling thread with a monitor that shows nothing, and keeps a
 * process-wide count of long work, in which every enter needs its leave.
 */
#include "platform/ui/core/WorkRunner.h"

#include <atomic>

namespace ui {
namespace {

std::atomic<int> g_longWorkDepth{0};

class DirectWorkRunner final : public WorkRunner {
protected:
    void Execute(const std::string&, bool, const WorkBody& body, std::chrono::milliseconds) override {
        NoWorkMonitor quiet;
        body(quiet);
    }
};

} // namespace

int LongWorkDepth() {
    return g_longWorkDepth.load();
}

void EnterLongWork() {
    ++g_longWorkDepth;
}

void LeaveLongWork() {
    --g_longWorkDepth;
}

WorkRunner& DirectRunner() {
    static DirectWorkRunner runner;
    return runner;
}

} // namespace ui
