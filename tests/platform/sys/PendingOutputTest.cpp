#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/files/PrivateFolder.h"

#include "SysTestSupport.h"
#include "tests/KilledWriter.h"

#include <chrono>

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
    const std::string stale = LeaveAKilledWriter(target, "a partial archive");
    const std::string replaced = LeaveAKilledWriter(target, "another partial archive");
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

// A stick that is not plugged in at a start: its partial file cannot be reached, so its record waits for a
// start that can reach it, or for a month.
TEST_F(PendingOutputTest, ARecordWhoseFolderCannotBeReachedWaitsForALaterStart) {
    const std::string stale = LeaveAKilledWriter(Write("stick/backup/data.bak", "old"), "a partial backup");
    ASSERT_FALSE(stale.empty());
    std::filesystem::rename(P("stick"), P("unplugged"));
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 0);
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(sys::PendingOutputFolder()), {}), 1);

    std::filesystem::rename(P("unplugged"), P("stick"));
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(Read(P("stick/backup/data.bak")), "old");
    EXPECT_TRUE(std::filesystem::is_empty(sys::PendingOutputFolder()));

    // Unseen for a month, the record goes; the file, if it ever comes back, is the user's to delete.
    const std::string forgotten = LeaveAKilledWriter(P("stick/backup/data.bak"), "another partial backup");
    std::filesystem::rename(P("stick"), P("unplugged"));
    const auto record = std::filesystem::directory_iterator(sys::PendingOutputFolder())->path();
    std::filesystem::last_write_time(record,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 29));
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 0);
    EXPECT_TRUE(std::filesystem::exists(record));
    std::filesystem::last_write_time(record,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 31));
    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(sys::PendingOutputFolder()));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(P("unplugged/backup")) /
                                        std::filesystem::path(forgotten).filename()));
}

} // namespace
