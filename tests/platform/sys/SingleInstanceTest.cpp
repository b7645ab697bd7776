#include "platform/sys/SingleInstance.h"

#include "SysTestSupport.h"
#include "tests/DiskSyncCount.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

bool WaitUntil(const bool& flag) {
    QElapsedTimer timer;
    timer.start();
    while (!flag && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return flag;
}

} // namespace

using SingleInstanceTest = SysTest;

TEST_F(SingleInstanceTest, ASecondStartIsRefusedAndBringsTheFirstForward) {
    EnsureGuiApp();
    const std::string folder = m_root.string() + "/";
    sys::SingleInstance first(folder, "instance");
    ASSERT_TRUE(first.Acquire());
    bool activated = false;
    first.SetActivationHandler([&] { activated = true; });

    sys::SingleInstance second(folder, "instance");
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(WaitUntil(activated));

    first.Release();
    sys::SingleInstance third(folder, "instance");
    EXPECT_TRUE(third.Acquire());
}

TEST_F(SingleInstanceTest, ALockOfAProcessThatDiedIsTakenOver) {
    EnsureGuiApp();
    // A lock file as a crashed instance leaves it: the id of a process that no longer runs.
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Write("instance.lock", std::to_string(child) + "\ntest_platform_sys\n" + "\n");
    sys::SingleInstance instance(m_root.string() + "/", "instance");
    EXPECT_TRUE(instance.Acquire());
}

TEST_F(SingleInstanceTest, AFolderThatCannotHoldTheLockRefuses) {
    EnsureGuiApp();
    sys::SingleInstance instance(P("missing/"), "instance");
    EXPECT_FALSE(instance.Acquire());
}

TEST_F(SingleInstanceTest, TakingTheLockWaitsForNoDisk) {
    // The lock is taken at every start, before the first window: a wait for a busy disk there froze it.
    EnsureGuiApp();
    sys::SingleInstance instance(m_root.string() + "/", "instance");
    const disksync::Count count;
    ASSERT_TRUE(instance.Acquire());
    EXPECT_EQ(count.Calls(), 0);
}
