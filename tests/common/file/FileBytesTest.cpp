/*
 * Tests reading a whole file under a size limit and replacing a file's content so that a failure
 * leaves the old one intact. Each test works in the folder of the IniFolder fixture.
 */
#include "common/file/FileBytes.h"

#include "../ini/IniTestFiles.h"

#include <sys/resource.h>

#include <csignal>

namespace {

using FileBytes = IniFolder;

TEST_F(FileBytes, ReadsWholeFilesUpToTheLimit) {
    // The length is given because the literal holds a zero byte, which would otherwise end the
    // string after "a".
    const std::string path = Write("a.bin", std::string("a\0b", 3));
    EXPECT_EQ(ReadFileBytes(path, 3), std::string("a\0b", 3));
    // A file over the limit is refused, not cut to fit.
    EXPECT_FALSE(ReadFileBytes(path, 2));
    EXPECT_FALSE(ReadFileBytes(PathOf("missing"), 100));
    EXPECT_FALSE(ReadFileBytes(m_folder.string(), 100));
}

TEST_F(FileBytes, FailedWriteLeavesTheOldFileWhole) {
    const std::string path = Write("VELM.ini", "[Settings]\r\nAppType=1\r\n");
    // A file size limit makes the write of the new content fail half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 64 bytes lie above the 23 of the old file and below the 1000 to be written. Only the soft
    // limit is lowered, so the process may raise it again afterwards. With SIGXFSZ ignored, the
    // oversized write returns an error instead of ending the process.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ReplaceFileBytes(path, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), "[Settings]\r\nAppType=1\r\n");
    EXPECT_EQ(FileCount(), 1u); // nothing left beside it
}

TEST_F(FileBytes, ReplacesAndCreates) {
    const std::string path = Write("a.txt", "old");
    EXPECT_TRUE(ReplaceFileBytes(path, "new"));
    EXPECT_EQ(Read(path), "new");
    // Empty content is valid and still creates the file.
    EXPECT_TRUE(ReplaceFileBytes(PathOf("b.txt"), ""));
    EXPECT_TRUE(std::filesystem::exists(PathOf("b.txt")));
    EXPECT_FALSE(ReplaceFileBytes("", "x"));
}

} // namespace
