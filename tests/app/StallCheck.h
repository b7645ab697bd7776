#pragma once

#include "platform/sys/StallWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace apptest {

// Arms the watchdog of the window thread for the life of the object, at the limits the walk uses: a road
// driven inside it keeps the window thread handling events (behind the runner's wait window, often enough
// for the wait window to paint), or it stalls. A stall the machine's load made ("未调度": the thread sat in
// its event loop's poll, or waited for a CPU) is no failure. Arm it right around the road (the test's own
// set-up handles no events either):
//
//   apptest::StallCheck stalls;
//   view.OnSave();
//   EXPECT_TRUE(stalls.NoStall());
class StallCheck {
public:
    static constexpr std::chrono::milliseconds kLimit{250};
    // While the runner's wait window shows.
    static constexpr std::chrono::milliseconds kWaitLimit{1000};
    // A step that stalls the window thread even behind a wait window, had it run there: what a road of the
    // program's data must do on a worker.
    static constexpr std::chrono::milliseconds kHeavyStep = kWaitLimit + kLimit;

    explicit StallCheck(std::chrono::milliseconds limit = kLimit) : m_watch(Config(limit)) {}

    // The lines so far; a stall still going on at the call is closed and counted.
    std::vector<std::string> Lines() { return m_watch.Lines(); }

    // The lines of stalls of the program's own, without those of the machine's load.
    std::vector<std::string> OwnStalls() {
        std::vector<std::string> own;
        for (std::string& line : Lines()) {
            if (!sys::StallWatch::IsNotScheduled(line)) {
                own.push_back(std::move(line));
            }
        }
        return own;
    }

    testing::AssertionResult NoStall() {
        const std::vector<std::string> lines = OwnStalls();
        if (lines.empty()) {
            return testing::AssertionSuccess();
        }
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << "the window thread stalled:";
        for (const std::string& line : lines) {
            failure << "\n  " << line;
        }
        return failure;
    }

private:
    static sys::StallWatch::Config Config(std::chrono::milliseconds limit) {
        sys::StallWatch::Config config;
        config.limit = limit;
        config.waitLimit = kWaitLimit;
        return config;
    }

    sys::StallWatch m_watch;
};

} // namespace apptest
