#include "platform/ui/core/WorkRunner.h"

namespace ui {
namespace {

class DirectWorkRunner final : public WorkRunner {
protected:
    void Execute(const std::string&, bool, const WorkBody& body, std::chrono::milliseconds) override {
        NoWorkMonitor quiet;
        body(quiet);
    }
};

} // namespace

WorkRunner& DirectRunner() {
    static DirectWorkRunner runner;
    return runner;
}

} // namespace ui
