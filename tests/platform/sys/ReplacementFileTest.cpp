#include "platform/sys/files/ReplacementFile.h"

#include "platform/sys/files/FileBytes.h"
#include "platform/sys/files/FileWriteSeam.h"

#include "SysTestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

using ReplacementFileTest = SysTest;

// How many bytes of the file the memory's cache holds.
std::size_t CachedBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
        ::close(fd);
        return 0;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    std::size_t cached = 0;
    if (map != MAP_FAILED && ::mincore(map, size, resident.data()) == 0) {
        for (const unsigned char r : resident) {
            cached += (r & 1) != 0 ? page : 0;
        }
    }
    if (map != MAP_FAILED) {
        ::munmap(map, size);
    }
    return cached;
}

// A large file that waits for the disk (a backup) is on the disk and out of the memory's cache a few MiB behind
// its writer, so that it neither fills the memory with dirty pages nor pushes out the pages of the program's
// other threads.
TEST_F(ReplacementFileTest, ALargeFileThatWaitsForTheDiskLeavesTheCacheAsItIsWritten) {
    struct statfs fs {};
    if (::statfs(P("").c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        GTEST_SKIP() << "a memory file system keeps every page";
    }
    constexpr std::size_t kMiB = 1 << 20;
    const std::string block(kMiB, 'b');
    const std::string target = P("backup.bak");
    sys::ReplacementFile file(target);
    ASSERT_TRUE(file.Open());
    for (int i = 0; i < 96; ++i) {
        ASSERT_TRUE(file.Write(block.data(), block.size()));
    }
    EXPECT_LE(CachedBytes(file.TemporaryPath()), 24 * kMiB) << "while written";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(CachedBytes(target), 0u) << "when whole";
}

// A partial file is its user's alone, whatever the target's permissions; the whole file takes them, or the
// ones its writer asks for.
TEST_F(ReplacementFileTest, APartialFileIsPrivateAndTheWholeOneTakesTheTargetsMode) {
    const mode_t mask = ::umask(022);
    struct Row {
        const char* name;
        bool targetExists;
        unsigned targetMode;
        unsigned askedMode; // 0: none asked for
        unsigned expected;
    };
    const Row rows[] = {
        {"readable by all", true, 0644, 0, 0644},
        {"group may write", true, 0664, 0, 0664},
        {"new file", false, 0, 0, 0644},
        {"a program", true, 0644, 0755, 0755},
        {"a new private file", false, 0, 0600, 0600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = P(std::string(row.name) + ".bak");
        if (row.targetExists) {
            Write(std::string(row.name) + ".bak", "old");
            ::chmod(target.c_str(), row.targetMode);
        }
        sys::ReplacementFile file(target);
        if (row.askedMode != 0) {
            file.SetMode(row.askedMode);
        }
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ModeOf(file.TemporaryPath()), 0600u);
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ModeOf(target), row.expected);
    }
    ::umask(mask);
}

// A file copied in (larger than one block of the copy) takes the target's place whole; a source that cannot
// be read leaves the target as it was and nothing beside it.
TEST_F(ReplacementFileTest, AFileCopiedInTakesTheTargetsPlaceOnlyWhenWhole) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    const std::string source = Write("source.pdf", bytes);
    const std::string target = Write("target.pdf", "old");
    {
        sys::ReplacementFile file(target);
        ASSERT_TRUE(file.Open());
        EXPECT_FALSE(file.WriteFileOf(P("missing.pdf")));
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), {}), 2);

    sys::ReplacementFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.WriteFileOf(source));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(target), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), {}), 2);
}

// Under the file seam's full disk a write fails as the disk would fail it, the old file stays whole and the partial
// one goes; a folder with room beside it is written as ever.
TEST_F(ReplacementFileTest, AFullDiskUnderTheSeamFailsTheWriteAndKeepsTheOldFile) {
    const std::string target = Write("full/target.txt", "old");
    const std::string other = P("roomy.txt");
    const sys::FileWriteSeam seam({}, [this](const std::string& path) { return path.rfind(P("full/"), 0) != 0; });
    sys::ReplacementFile file(target);
    ASSERT_TRUE(file.Open());
    errno = 0;
    EXPECT_FALSE(file.Write("new", 3));
    EXPECT_EQ(errno, ENOSPC);
    file.Discard();
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(P("full")), {}), 1);
    EXPECT_TRUE(sys::ReplaceFileBytes(other, "new"));
    EXPECT_EQ(Read(other), "new");
}

// A colleague's file in a folder that a group shares keeps its group when another member of it replaces
// the file, so that the rest of the group may still write it.
TEST_F(ReplacementFileTest, AMemberReplacingAColleaguesFileKeepsItsGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making files of other users needs privileges";
    }
    constexpr uid_t kColleague = 40001;
    constexpr uid_t kUser = 40002;
    constexpr gid_t kShared = 40010;
    constexpr gid_t kOwnGroup = 40011;
    ::chmod(m_root.c_str(), 0777);
    const std::string target = Write("shared.ini", "old");
    ASSERT_EQ(::chown(target.c_str(), kColleague, kShared), 0);
    ::chmod(target.c_str(), 0664);
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {kShared};
        const bool dropped = ::setgroups(1, groups) == 0 && ::setgid(kOwnGroup) == 0 && ::setuid(kUser) == 0;
        sys::ReplacementFile file(target);
        ::_exit(dropped && file.Open() && file.Write("new", 3) && file.Commit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(info.st_uid, kUser);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

} // namespace
