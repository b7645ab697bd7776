#pragma once

#include "platform/sys/StallWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace apptest {

// Arms the watchdog of the window thread for the life of the object, at the limit the walk uses: a road
// driven inside it keeps the window thread handling events, or shows the runner's wait window, or it
// stalls. Arm it right around the road (the test's own set-up handles no events either):
//
//   apptest::StallCheck stalls;
//   view.OnSave();
//   EXPECT_TRUE(stalls.NoStall());
class StallCheck {
public:
    static constexpr std::chrono::milliseconds kLimit{250};

    explicit StallCheck(std::chrono::milliseconds limit = kLimit) : m_watch(Config(limit)) {}

    // The lines so far; a stall still going on at the call is closed and counted.
    std::vector<std::string> Lines() { return m_watch.Lines(); }

    testing::AssertionResult NoStall() {
        const std::vector<std::string> lines = Lines();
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
        return config;
    }

    sys::StallWatch m_watch;
};

} // namespace apptest
