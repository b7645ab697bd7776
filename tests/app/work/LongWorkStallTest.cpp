// The watchdog of the window thread: a block is a stall; behind the runner's wait window the looser limit holds,
// for the wait window itself must keep painting.
#include "app/work/LongWork.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

class LongWorkStallTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(LongWorkStallTest, ABlockIsAStallUnlessTheRunnersWindowShowsAndKeepsPainting) {
    struct Row {
        const char* name;
        bool runner;
        std::chrono::milliseconds block;
        std::chrono::milliseconds showAfter;
        bool stall;
    };
    const Row rows[] = {
        {"no runner", false, 400ms, 0ms, true},
        {"behind the runner's window", true, 400ms, 0ms, false},
        {"the runner's window frozen", true, 1500ms, 0ms, true},
        // The window's timer cannot fire while the slice holds the thread: nothing shows.
        {"a slice longer than the window's delay", true, 400ms, 200ms, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apptest::StallCheck stalls;
        if (row.runner) {
            LongWork work("正在保存，请稍候...");
            work.ShowAfter(row.showAfter).InSlices([&row](ui::WorkMonitor&) {
                std::this_thread::sleep_for(row.block);
            });
        } else {
            std::this_thread::sleep_for(row.block);
        }
        const std::vector<std::string> lines = stalls.OwnStalls();
        ASSERT_EQ(lines.size(), row.stall ? 1u : 0u) << (lines.empty() ? "" : lines[0]);
        if (row.runner && row.stall) {
            EXPECT_NE(lines[0].find("长任务 正在保存，请稍候..."), std::string::npos) << lines[0];
        }
        if (row.runner && row.stall && row.showAfter == 0ms) {
            EXPECT_NE(lines[0].find("; 等待窗口: 正在保存，请稍候...;"), std::string::npos) << lines[0];
        }
    }
}

} // namespace

// A worker that has told its end may still take long to exit (on a busy machine it waits for a CPU after waking the
// window thread): the window thread takes the result and goes on without waiting for the exit.
TEST_F(LongWorkStallTest, TheWindowThreadDoesNotWaitForAFinishedWorkerToExit) {
    struct SlowExit {
        ~SlowExit() { std::this_thread::sleep_for(apptest::StallCheck::kHeavyStep); }
    };
    apptest::StallCheck stalls;
    const int result = LongWork("正在读取，请稍候...").OnWorker([](ui::WorkMonitor&) {
        thread_local SlowExit exit;
        (void)exit;
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(stalls.NoStall());
}
