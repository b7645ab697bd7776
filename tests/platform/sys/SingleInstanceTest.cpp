#include "platform/sys/SingleInstance.h"

#include "SysTestSupport.h"
#include "tests/DiskSyncCount.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/inotify.h>
#include <sys/stat.h>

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

// The socket is kept from other users by the folder it lies in when that folder is the user's alone; only
// in a folder others may enter is it made in a temporary folder of its own first, which takes a removal of
// that folder (a wait for the disk at every start).
TEST_F(SingleInstanceTest, TheSocketIsTheUsersAloneAndNeedsNoTemporaryFolderInAPrivateOne) {
    EnsureGuiApp();
    for (const auto& [name, mode] : {std::pair{"private", 0700}, std::pair{"shared", 0755}}) {
        SCOPED_TRACE(name);
        const std::string folder = P(name) + "/";
        ASSERT_EQ(::mkdir(P(name).c_str(), static_cast<mode_t>(mode)), 0);
        ASSERT_EQ(::chmod(P(name).c_str(), static_cast<mode_t>(mode)), 0);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, P(name).c_str(), IN_CREATE), 0);

        sys::SingleInstance first(folder, "instance");
        ASSERT_TRUE(first.Acquire());
        int foldersMade = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got = 0; (got = ::read(watch, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                foldersMade += (event->mask & IN_ISDIR) != 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        if (mode == 0700) {
            EXPECT_EQ(foldersMade, 0);
        }
        struct stat socket {};
        ASSERT_EQ(::stat((folder + "instance.sock").c_str(), &socket), 0);
        EXPECT_TRUE(S_ISSOCK(socket.st_mode));
        EXPECT_TRUE(mode == 0700 || (socket.st_mode & 0077) == 0) << std::oct << socket.st_mode;

        bool activated = false;
        first.SetActivationHandler([&] { activated = true; });
        sys::SingleInstance second(folder, "instance");
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(WaitUntil(activated));
    }
}
