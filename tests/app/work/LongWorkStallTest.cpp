// The watchdog of the window thread counts a block as a stall only where no wait window of the runner shows.
#include "app/work/LongWork.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr auto kBlock = 400ms;

class LongWorkStallTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(LongWorkStallTest, ABlockIsAStallUnlessTheRunnersWindowShows) {
    struct Row {
        const char* name;
        bool runner;
        std::chrono::milliseconds showAfter;
        bool stall;
    };
    const Row rows[] = {
        {"no runner", false, 0ms, true},
        {"behind the runner's window", true, 0ms, false},
        // The window's timer cannot fire while the slice holds the thread: nothing shows.
        {"a slice longer than the window's delay", true, 200ms, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apptest::StallCheck stalls;
        if (row.runner) {
            LongWork work("正在保存，请稍候...");
            work.ShowAfter(row.showAfter).InSlices([](ui::WorkMonitor&) { std::this_thread::sleep_for(kBlock); });
        } else {
            std::this_thread::sleep_for(kBlock);
        }
        const std::vector<std::string> lines = stalls.Lines();
        ASSERT_EQ(lines.size(), row.stall ? 1u : 0u) << (lines.empty() ? "" : lines[0]);
        if (row.runner && row.stall) {
            EXPECT_NE(lines[0].find("长任务 正在保存，请稍候..."), std::string::npos) << lines[0];
        }
    }
}

} // namespace
