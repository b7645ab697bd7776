#include "platform/sys/PendingOutput.h"
#include "platform/sys/PrivateFolder.h"

#include "SysTestSupport.h"

#include <sys/wait.h>

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

class PendingOutputTest : public SysTest {
protected:
    void SetUp() override {
        SysTest::SetUp();
        m_cache.emplace("XDG_CACHE_HOME", P("cache"));
    }
    void TearDown() override {
        m_cache.reset();
        SysTest::TearDown();
    }

    // A writer that ends without a word (a kill): the new file beside the target, with the given bytes.
    std::string LeftByAnEndedWriter(const std::string& target, const std::string& bytes) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            auto* pending = new sys::PendingOutput; // never destroyed: the process just ends
            const int fd = pending->Create(target);
            const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            const std::string path = ok ? pending->Path() : std::string();
            ::_exit(::write(pipeFds[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
        }
        ::close(pipeFds[1]);
        std::string path;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            path.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return path;
    }

    std::optional<ScopedEnv> m_cache;
};

TEST_F(PendingOutputTest, ANewFileIsPrivateAndRecordedUntilDone) {
    const std::string target = Write("out/report.bak", "old");
    ::chmod(target.c_str(), 0644);
    sys::PendingOutput pending;
    const int fd = pending.Create(target);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(pending.Path().rfind(target + "$", 0), 0u);
    EXPECT_EQ(pending.Path().size(), target.size() + 7);
    EXPECT_EQ(ModeOf(pending.Path()), 0600u);
    EXPECT_TRUE(pending.IsRecorded());
    EXPECT_TRUE(sys::IsPrivateFolder(sys::PendingOutputFolder()));
    // A running writer's file is not a leftover.
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 0);
    EXPECT_TRUE(std::filesystem::exists(pending.Path()));

    const std::string path = pending.Path();
    pending.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(sys::PendingOutputFolder()));
    EXPECT_EQ(Read(target), "old");
}

// A working file of a folder the program holds is made private beside its target, without a record: the
// folder goes with it after a kill.
TEST_F(PendingOutputTest, AnUnrecordedFileIsMadeWithoutARecord) {
    const std::string target = P("held/1.jpg");
    std::filesystem::create_directories(P("held"));
    sys::PendingOutput pending;
    const int fd = pending.Create(target, false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(pending.Path().rfind(target + "$", 0), 0u);
    EXPECT_EQ(ModeOf(pending.Path()), 0600u);
    EXPECT_FALSE(pending.IsRecorded());
    EXPECT_TRUE(!std::filesystem::exists(sys::PendingOutputFolder()) ||
                std::filesystem::is_empty(sys::PendingOutputFolder()));
    const std::string path = pending.Path();
    pending.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// What a start removes of the files of writers that ended without a word, and what it leaves.
TEST_F(PendingOutputTest, AStartRemovesTheFilesOfEndedWritersOnly) {
    const std::string target = Write("out/data.bak", "old");
    const std::string stale = LeftByAnEndedWriter(target, "a partial archive");
    const std::string replaced = LeftByAnEndedWriter(target, "another partial archive");
    ASSERT_FALSE(stale.empty());
    ASSERT_FALSE(replaced.empty());
    // Since its writer ended, the name has come to stand for another file: that one is not ours to take.
    std::filesystem::rename(Write("out/other", "the user's own file"), replaced);
    sys::PendingOutput running;
    const int fd = running.Create(target);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(Read(replaced), "the user's own file");
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
    EXPECT_EQ(Read(target), "old");
    // Only the running writer's record is left; a second start finds nothing more.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sys::PendingOutputFolder()), {}), 1);
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 0);
}

} // namespace
