/*
 * Checks reading whole files up to a size limit and replacing a file's content. A read gives the
 * full content or no value, never a shortened one, and a replacement that fails must leave the old
 * file as it was.
 */
#include "platform/sys/files/FileBytes.h"

#include "SysTestSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <vector>

namespace {

class FileBytes : public SysTest {
protected:
    // Counts the entries directly under the root, so that a working file left behind shows up.
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_root), {}));
    }
};

TEST_F(FileBytes, ReadsWholeFilesUpToTheLimit) {
    // The length is given because a plain C string would end at the zero byte.
    const std::string path = Write("a.bin", std::string("a\0b", 3));
    EXPECT_EQ(sys::ReadFileBytes(path, 3), std::string("a\0b", 3));
    // Three bytes fit a limit of 3 exactly; a limit of 2 gives no value.
    EXPECT_FALSE(sys::ReadFileBytes(path, 2));
    EXPECT_FALSE(sys::ReadFileBytes(P("missing"), 100));
    EXPECT_FALSE(sys::ReadFileBytes(m_root.string(), 100));
}

// The same bytes in a byte vector; a link in the file's place is followed unless the reader refuses links.
TEST_F(FileBytes, ReadsIntoAByteVectorAndRefusesALinkWhenAsked) {
    using ByteVector = std::vector<std::uint8_t>;
    const std::string path = Write("a.bin", std::string("a\0b", 3));
    const std::string link = P("link.bin");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(sys::ReadFileBytesAs<ByteVector>(path, 3), (ByteVector{'a', 0, 'b'}));
    EXPECT_FALSE(sys::ReadFileBytesAs<ByteVector>(path, 2));
    EXPECT_EQ(sys::ReadFileBytesAs<ByteVector>(link, 3), (ByteVector{'a', 0, 'b'}));
    EXPECT_FALSE(sys::ReadFileBytesAs<ByteVector>(link, 3, sys::LastLink::Refuse));
    EXPECT_TRUE(sys::ReadFileBytesAs<ByteVector>(path, 3, sys::LastLink::Refuse));
}

TEST_F(FileBytes, FailedWriteLeavesTheOldFileWhole) {
    const std::string path = Write("VELM.ini", "[Settings]\r\nAppType=1\r\n");
    // A file size limit makes the write of the new content fail half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The 1000 new bytes pass this limit. With SIGXFSZ ignored the write fails with an error,
    // where the signal would end the test program. Only the soft limit is lowered, so it can be
    // raised again.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = sys::ReplaceFileBytes(path, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);

    // Checked only after the limit is restored, since it holds for every file the process writes,
    // a test report included.
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), "[Settings]\r\nAppType=1\r\n");
    EXPECT_EQ(FileCount(), 1u); // nothing left beside it
}

TEST_F(FileBytes, ReplacesAndCreates) {
    const std::string path = Write("a.txt", "old");
    EXPECT_TRUE(sys::ReplaceFileBytes(path, "new"));
    EXPECT_EQ(Read(path), "new");
    EXPECT_TRUE(sys::ReplaceFileBytes(P("b.txt"), ""));
    EXPECT_TRUE(std::filesystem::exists(P("b.txt")));
    EXPECT_FALSE(sys::ReplaceFileBytes("", "x"));
}

} // namespace
