/*
 * Checks the path and folder helpers of CFuncFile, first those that only cut or format text, then
 * those that look at the disk. The disk tests build what they need below a test folder, where P
 * gives the full path of a name and Touch makes a file. Several helpers answer an odd input with
 * an empty text, zero or true instead of an error, and these answers are fixed here because
 * callers see nothing else.
 */
#include "common/file/CFuncFile.h"

#include "FileTestFolder.h"

namespace {

// The cuts are made at the last slash and the last dot of the text, without asking the disk.
TEST(CFuncFilePath, Parts) {
    EXPECT_EQ(CFuncFile::GetFolderOfPath("/a/b.txt", true), "/a/");
    EXPECT_EQ(CFuncFile::GetFolderOfPath("/a/b.txt", false), "/a");
    EXPECT_EQ(CFuncFile::GetFolderOfPath("b.txt", true), "");
    EXPECT_EQ(CFuncFile::GetFolderOfPath("b.txt", false), "");

    EXPECT_EQ(CFuncFile::GetFileTitleFromPath("/a/b.c.txt", true), "b.c.txt");
    EXPECT_EQ(CFuncFile::GetFileTitleFromPath("/a/b.c.txt", false), "b.c");
    EXPECT_EQ(CFuncFile::GetFileTitleFromPath("/a/readme", false), "readme");
    // With no slash in the path there is no title, even though the text is a file name.
    EXPECT_EQ(CFuncFile::GetFileTitleFromPath("b.txt", true), "");

    EXPECT_EQ(CFuncFile::GetFileNameFromPath("/a/档案.doc"), "档案.doc");
    // A name directly below the root gives nothing, just like a name without a folder.
    EXPECT_EQ(CFuncFile::GetFileNameFromPath("/name"), "");
    EXPECT_EQ(CFuncFile::GetFileNameFromPath("name"), "");

    // The last dot is looked for in the whole path, so a dot in a folder name is taken when the
    // file has none. Without a dot the full text comes back.
    EXPECT_EQ(CFuncFile::GetFileExtension("/a.b/file"), ".b/file");
    EXPECT_EQ(CFuncFile::GetFileExtension("/a/file.JPG"), ".JPG");
    EXPECT_EQ(CFuncFile::GetFileExtension("file"), "file");
}

// The unit is chosen before rounding: 1073741823 is one byte short of a gigabyte, so it stays in
// MB, and 1023.999999 is then rounded to 1024.00. Zero has no unit, and a negative size is shown
// in bytes.
TEST(CFuncFilePath, SizeTexts) {
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0"},    {1023, "1023B"},     {1024, "1.00KB"},      {1536, "1.50KB"},
        {-5, "-5B"}, {1048576, "1.00MB"}, {5LL << 30, "5.00GB"}, {1073741823, "1024.00MB"},
    };
    for (const auto& [size, expected] : sizes) {
        EXPECT_EQ(CFuncFile::FormatFileSize(size), expected) << size;
    }
    EXPECT_EQ(CFuncFile::FormatNumberWithCommas(1234567), "1,234,567");
    EXPECT_EQ(CFuncFile::FormatNumberWithCommas(999), "999");
    EXPECT_EQ(CFuncFile::FormatNumberWithCommas(0), "0");
    // The largest unsigned 64-bit number, which a signed parameter could not hold.
    EXPECT_EQ(CFuncFile::FormatNumberWithCommas(18446744073709551615ULL), "18,446,744,073,709,551,615");
}

using CFuncFileTests = FileTestFolder;

// The last part of the path is matched as a pattern against the names in its folder. A path that
// ends in a slash, or the root itself, leaves no name to match and counts as missing. Case
// matters, and a link is found by its own name even when its target is gone.
TEST_F(CFuncFileTests, PathExistsLikeTheFileSearch) {
    Touch("dir/x.tmp");
    std::filesystem::create_symlink(P("nowhere"), P("dir/dangling"));
    EXPECT_TRUE(CFuncFile::PathExists(P("dir")));
    EXPECT_FALSE(CFuncFile::PathExists(P("dir") + "/"));
    EXPECT_FALSE(CFuncFile::PathExists("/"));
    EXPECT_FALSE(CFuncFile::PathExists(""));
    EXPECT_TRUE(CFuncFile::PathExists(P("dir/*.tmp")));
    EXPECT_TRUE(CFuncFile::PathExists(P("dir/x.tm?")));
    EXPECT_TRUE(CFuncFile::PathExists(P("dir/*.*")));
    EXPECT_FALSE(CFuncFile::PathExists(P("dir/*.TMP")));
    EXPECT_FALSE(CFuncFile::PathExists(P("dir/y.tmp")));
    EXPECT_TRUE(CFuncFile::PathExists(P("dir/dangling")));
    EXPECT_TRUE(CFuncFile::IsDirectory(P("dir")));
    EXPECT_FALSE(CFuncFile::IsDirectory(P("dir/x.tmp")));
    EXPECT_FALSE(CFuncFile::IsDirectory(P("missing")));
}

TEST_F(CFuncFileTests, FolderHasNoMatch) {
    // A missing folder gives the same answer as one without a match, so true does not mean that
    // the folder is there.
    EXPECT_TRUE(CFuncFile::FolderHasNoMatch(P("missing"), "*.tmp"));
    std::filesystem::create_directories(P("empty"));
    EXPECT_TRUE(CFuncFile::FolderHasNoMatch(P("empty"), "*.tmp"));
    EXPECT_TRUE(CFuncFile::FolderHasNoMatch(P("empty") + "/", "*.*"));
    Touch("empty/a.tmp");
    EXPECT_FALSE(CFuncFile::FolderHasNoMatch(P("empty"), "*.tmp"));
    EXPECT_FALSE(CFuncFile::FolderHasNoMatch(P("empty") + "/", "a.tmp"));
}

TEST_F(CFuncFileTests, CreateFolderPathMakesEveryParent) {
    EXPECT_TRUE(CFuncFile::CreateFolderPath(P("a/b/c")));
    EXPECT_TRUE(CFuncFile::IsDirectory(P("a/b/c")));
    Touch("a/b/c/keep");
    // A folder that already exists counts as success and keeps its contents.
    EXPECT_TRUE(CFuncFile::CreateFolderPath(P("a/b/c")));
    EXPECT_TRUE(Exists("a/b/c/keep"));
    EXPECT_TRUE(CFuncFile::CreateFolderPath(P("x/y/")));
    EXPECT_TRUE(CFuncFile::IsDirectory(P("x/y")));
    Touch("file");
    EXPECT_TRUE(CFuncFile::CreateFolderPath(P("file/sub"))); // reports true; callers test the result
    EXPECT_FALSE(CFuncFile::IsDirectory(P("file/sub")));
}

TEST_F(CFuncFileTests, SizesOfFilesAndFolders) {
    Touch("t/a", std::string(10, 'a'));
    Touch("t/sub/b", std::string(5, 'b'));
    EXPECT_EQ(CFuncFile::GetFileSizeByPath(P("t/a")), 10u);
    // Zero stands for a missing file as well as for an empty one.
    EXPECT_EQ(CFuncFile::GetFileSizeByPath(P("t/missing")), 0u);
    EXPECT_EQ(CFuncFile::GetFolderSize(P("t")), 15u);
    EXPECT_EQ(CFuncFile::GetFolderSize(P("missing")), 0u);
}

// 5 GB + 7 does not fit into 32 bits; cut to them it would be 1 GB + 7. Both the single size and
// the folder sum have to stay in 64 bits.
TEST_F(CFuncFileTests, SizesBeyondFourGigabytes) {
    // A sparse file: its size is set, no disk space is taken.
    constexpr std::uint64_t kSize = (5ULL << 30) + 7;
    Touch("big/backup.db");
    std::filesystem::resize_file(P("big/backup.db"), kSize);
    Touch("big/note.txt", "abc");
    EXPECT_EQ(CFuncFile::GetFileSizeByPath(P("big/backup.db")), kSize);
    EXPECT_EQ(CFuncFile::GetFolderSize(P("big")), kSize + 3);
    // The 7 extra bytes vanish in the two decimals.
    EXPECT_EQ(CFuncFile::FormatFileSize(static_cast<std::int64_t>(kSize)), "5.00GB");
}

} // namespace
