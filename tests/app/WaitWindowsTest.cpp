/*
 * Checks the wait window, the busy bar in it and the progress dialog. The busy bar moves its band
 * on a thread of its own, so tests of its motion compare two positions taken some time apart
 * instead of expecting exact values. Stopping must end that motion at once without waiting for the
 * thread, which one test proves by holding the thread in its pause. Another never starts the
 * thread and draws the frames one by one with Step, which makes the positions predictable.
 */
#include "app/dialogs/CDlgProgress.h"
#include "app/dialogs/CDlgWait.h"

#include "AppTestSupport.h"

#include <QProgressBar>
#include <QTest>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

using gdi::RGB;

namespace {

class WaitWindows : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(WaitWindows, WaitWindowShowsItsTextUnderARunningBar) {
    CDlgWait wait;
    ASSERT_TRUE(wait.Create());
    wait.SetText("正在打开文件，请耐心等待...");
    wait.show();
    EXPECT_FALSE(wait.TakesInput()) << "the wait window takes no input";
    EXPECT_TRUE(wait.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(wait.GetDlgItemText(226), "正在打开文件，请耐心等待...");
    EXPECT_EQ(wait.m_busyBar.geometry(), QRect(0, 0, wait.width(), 3));
    EXPECT_TRUE(wait.m_busyBar.IsRunning());
    const int start = wait.m_busyBar.BandPosition();
    QTest::qWait(200);
    EXPECT_NE(wait.m_busyBar.BandPosition(), start) << "the band moves on its own thread";
    SaveScreen(wait, "wait_window");
    wait.DestroyWindow();
    EXPECT_FALSE(wait.m_busyBar.IsRunning());
}

TEST_F(WaitWindows, DestroyedAtOnceStillEndsItsThread) {
    auto wait = std::make_unique<CDlgWait>();
    ASSERT_TRUE(wait->Create());
    // No event is handled between Create and this call, so the thread may hardly have begun when
    // it is told to stop.
    wait->DestroyWindow();
    EXPECT_FALSE(wait->m_busyBar.IsRunning());
    wait.reset();
    CBusyBar idle;
    // Stop must also be harmless on a bar that was never started.
    idle.Stop();
    EXPECT_FALSE(idle.IsRunning());
}

// On a busy machine the band's thread may wait long for a CPU; closing the wait window must not wait with it.
TEST_F(WaitWindows, StoppingTheBandWaitsForNoThread) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    // Shared, because the band's thread may still be leaving its pause after Stop has returned and
    // this function has ended; the copy in the pause keeps the gate alive until then.
    const auto gate = std::make_shared<Gate>();
    CBusyBar bar;
    bar.resize(40, 3);
    bar.Prepare();
    // The thread is held in its pause until the gate opens.
    bar.SetPause([gate](std::chrono::milliseconds) {
        std::unique_lock lock(gate->mutex);
        gate->held = true;
        gate->changed.notify_all();
        // The wait gives up the mutex while it blocks, so the test and the opener can take it. The
        // predicate covers spurious wake-ups.
        gate->changed.wait(lock, [&] { return gate->released; });
    });
    bar.Start();
    {
        std::unique_lock lock(gate->mutex);
        // Stop must meet a thread that is really inside its pause. A failed assertion returns
        // here, before the opener thread exists, so no unjoined std::thread is destroyed.
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->held; }));
    }
    // Opens the gate later, so that a stop that waited for the thread would end, and say so.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::lock_guard lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
    });
    bar.Stop();
    bool releasedFirst = false;
    {
        // Read before the join, since after it the gate is open in any case. False means that Stop
        // returned within the opener's three seconds.
        const std::lock_guard lock(gate->mutex);
        releasedFirst = gate->released;
    }
    opener.join();
    EXPECT_FALSE(releasedFirst) << "the stop waited for the band's thread";
    EXPECT_FALSE(bar.IsRunning());
    const int position = bar.BandPosition();
    QTest::qWait(200);
    EXPECT_EQ(bar.BandPosition(), position) << "a stopped band does not move";
}

TEST_F(WaitWindows, BusyBandEntersFromTheLeftAndWraps) {
    CBusyBar bar;
    bar.resize(40, 3);
    bar.Prepare();
    EXPECT_EQ(bar.BandPosition(), -40);
    QImage frame = bar.Step();
    EXPECT_EQ(PixelAt(frame, 0, 1), CBusyBar::kBackground) << "nothing of the band has entered yet";
    frame = bar.Step();
    // Eight pixels have entered: the band's right end, which fades to the edge colour.
    EXPECT_NE(PixelAt(frame, 0, 1), CBusyBar::kBackground);
    for (int i = 0; i < 20; ++i) {
        bar.Step();
    }
    // At eight pixels a step, the twenty steps cover 160 pixels, twice the 80 between -40 and 40,
    // so the band must have wrapped to stay in this range.
    EXPECT_LT(bar.BandPosition(), 40);
    EXPECT_GE(bar.BandPosition(), -40);
}

TEST_F(WaitWindows, ProgressShowsThePercentUnclamped) {
    CDlgProgress progress;
    progress.m_strMessage = "正在进行旋转图象处理，请稍候...";
    ASSERT_TRUE(progress.Open());
    progress.SetPos(37);
    EXPECT_EQ(progress.GetDlgItemText(1024), "37%");
    EXPECT_EQ(progress.ProgressBar()->value(), 37);
    EXPECT_EQ(progress.GetDlgItemText(1123), "正在进行旋转图象处理，请稍候...");
    SaveScreen(progress, "progress_dialog");
    progress.SetPos(140);
    EXPECT_EQ(progress.GetDlgItemText(1024), "140%");
    // QProgressBar ignores a value outside its range, so the bar has to be given a limited value;
    // passing 140 on would leave it at 37. The label shows the number as it came.
    EXPECT_EQ(progress.ProgressBar()->value(), 100);
    progress.Close();
    EXPECT_FALSE(progress.isVisible());
}

} // namespace
