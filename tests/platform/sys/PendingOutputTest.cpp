#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/files/PrivateFolder.h"

#include "SysTestSupport.h"
#include "tests/KilledWriter.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

// The files the records in the pending outputs' folder name (each record begins with its file's path).
std::vector<std::string> RecordedFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sys::PendingOutputFolder(), ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string path;
        std::getline(in, path, '\0');
        if (!path.empty()) {
            files.push_back(path);
        }
    }
    return files;
}

// The records on the disk: inode and name.
std::set<std::pair<ino_t, std::string>> Records() {
    std::set<std::pair<ino_t, std::string>> records;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sys::PendingOutputFolder(), ec)) {
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        records.emplace(info.st_ino, entry.path().filename().string());
    }
    return records;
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

    EXPECT_EQ(RecordedFiles(), std::vector<std::string>{pending.Path()});

    const std::string path = pending.Path();
    pending.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(RecordedFiles().empty());
    EXPECT_EQ(Read(target), "old");
}

// Writes one after another use one record, held between them: a record made and removed for each costs the
// file system two inodes, each of which waits for the journal of a busy disk.
TEST_F(PendingOutputTest, WritesOneAfterAnotherShareOneRecord) {
    std::filesystem::create_directories(P("out"));
    std::set<std::pair<ino_t, std::string>> first;
    for (int i = 0; i < 3; ++i) {
        sys::PendingOutput pending;
        const int fd = pending.Create(P("out/page" + std::to_string(i) + ".jpg"));
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(pending.IsRecorded());
        if (i == 0) {
            first = Records();
        }
        EXPECT_EQ(Records(), first) << "write " << i;
        std::filesystem::rename(pending.Path(), P("out/page" + std::to_string(i) + ".jpg"));
        pending.Done();
        EXPECT_TRUE(RecordedFiles().empty());
    }
    EXPECT_EQ(first.size(), 1u);
}

// A writer killed in a write whose record served a longer name before: the partial file still goes, and only it.
TEST_F(PendingOutputTest, AWriterKilledInAWriteOfAUsedRecordLeavesNothingAtTheNextStart) {
    const std::string target = Write("out/a.jpg", "old");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        for (const std::string name : {"out/a picture with a much longer name.jpg", "out/b.jpg"}) {
            sys::PendingOutput done;
            const int fd = done.Create(P(name));
            const bool ok = fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0 &&
                            std::rename(done.Path().c_str(), P(name).c_str()) == 0;
            if (!ok) {
                ::_exit(1);
            }
        }
        auto* pending = new sys::PendingOutput; // never destroyed: the process just ends
        const int fd = pending->Create(target);
        const std::string path = fd >= 0 && ::write(fd, "partial", 7) == 7 ? pending->Path() : std::string();
        ::_exit(::write(pipeFds[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    const std::string partial(buffer, static_cast<std::size_t>(got));
    ASSERT_TRUE(std::filesystem::exists(partial));

    EXPECT_EQ(sys::RemoveStalePendingOutputs(), 1);
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Read(P("out/b.jpg")), "x");
    EXPECT_TRUE(std::filesystem::is_empty(sys::PendingOutputFolder()));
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
