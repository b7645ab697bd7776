/*
 * Checks the helpers that walk a folder tree, to empty it, remove it or list its files. Each test
 * builds a small tree with Touch, runs one walk and looks at what is left or what was collected.
 * Two rules run through the deleting tests: a link is never followed to what lies outside, and a
 * file without write permission stays. Emptying and removing report these cases differently, so
 * their results are not interchangeable.
 */
#include "common/file/CFuncFile.h"

#include "FileTestFolder.h"

#include <sys/stat.h>

namespace {

using FolderTree = FileTestFolder;

// Files go at every depth while the folders stay. The file with mode 0444 is passed over without
// turning the result to false, and a missing folder also counts as done.
TEST_F(FolderTree, DeleteFolderFilesKeepsFoldersAndReadOnlyFiles) {
    Touch("t/a.txt");
    Touch("t/sub/b.txt");
    Touch("t/sub/deeper/c.txt");
    Touch("t/sub/ro.txt");
    ::chmod(P("t/sub/ro.txt").c_str(), 0444);
    EXPECT_TRUE(CFuncFile::DeleteFolderFiles(P("t")));
    EXPECT_TRUE(CFuncFile::IsDirectory(P("t/sub/deeper")));
    EXPECT_FALSE(Exists("t/a.txt"));
    EXPECT_FALSE(Exists("t/sub/b.txt"));
    EXPECT_FALSE(Exists("t/sub/deeper/c.txt"));
    EXPECT_TRUE(Exists("t/sub/ro.txt"));
    EXPECT_TRUE(CFuncFile::DeleteFolderFiles(P("missing")));
}

// The links themselves are removed as entries of the folder, and what they point to stays.
TEST_F(FolderTree, DeleteNeverFollowsALinkOutOfTheFolder) {
    Touch("outside/precious.txt");
    Touch("t/a.txt");
    std::filesystem::create_directory_symlink(P("outside"), P("t/link"));
    std::filesystem::create_symlink(P("outside/precious.txt"), P("t/file-link"));
    EXPECT_TRUE(CFuncFile::DeleteFolderFiles(P("t")));
    EXPECT_FALSE(Exists("t/link"));
    EXPECT_FALSE(Exists("t/file-link"));
    EXPECT_TRUE(Exists("outside/precious.txt"));

    // The first call took the link away, so it is made again for the second walk.
    std::filesystem::create_directory_symlink(P("outside"), P("t/link"));
    EXPECT_TRUE(CFuncFile::DeleteFolderTree(P("t")));
    EXPECT_FALSE(Exists("t"));
    EXPECT_TRUE(Exists("outside/precious.txt"));

    // A folder given as a link is not cleared through it.
    std::filesystem::create_directory_symlink(P("outside"), P("given"));
    EXPECT_TRUE(CFuncFile::DeleteFolderFiles(P("given")));
    // For a link given as the folder itself, both calls leave the target alone, but only this one
    // reports it as a failure.
    EXPECT_FALSE(CFuncFile::DeleteFolderTree(P("given")));
    EXPECT_TRUE(Exists("outside/precious.txt"));
}

TEST_F(FolderTree, DeleteFolderTreeRemovesEverything) {
    Touch("t/a.txt");
    Touch("t/sub/b.txt");
    std::filesystem::create_directories(P("t/empty"));
    EXPECT_TRUE(CFuncFile::DeleteFolderTree(P("t") + "/"));
    EXPECT_FALSE(Exists("t"));
    // Removing a folder that is already gone is false, unlike emptying one.
    EXPECT_FALSE(CFuncFile::DeleteFolderTree(P("t")));
}

// POSIX asks for write permission on the folder, not on the file, so the system would allow this
// deletion; the helper has to look at the file's mode itself. The rest of the tree is still
// cleared, so false can mean that part of it is gone.
TEST_F(FolderTree, ReadOnlyFileKeepsItsFolder) {
    Touch("t/sub/ro.txt");
    Touch("t/other.txt");
    ::chmod(P("t/sub/ro.txt").c_str(), 0400);
    EXPECT_FALSE(CFuncFile::DeleteFolderTree(P("t")));
    EXPECT_TRUE(Exists("t/sub/ro.txt"));
    EXPECT_FALSE(Exists("t/other.txt"));
}

// Names are sorted by byte value, so "X.TMP" comes before "a", and a folder's files appear where
// the folder's name falls. A linked folder is not entered, while a linked file is listed.
TEST_F(FolderTree, ListFilesInNameOrderDepthFirst) {
    Touch("t/b.txt");
    Touch("t/a/z.tmp");
    Touch("t/a/y.txt");
    Touch("t/c.tmp");
    Touch("t/X.TMP");
    Touch("t/dir.tmp/inner.txt");
    Touch("outside/o.tmp");
    std::filesystem::create_directory_symlink(P("outside"), P("t/link"));
    std::filesystem::create_symlink(P("outside/o.tmp"), P("t/file-link.tmp"));

    // Results are appended, so what the list held before stays in front.
    std::vector<std::string> all{"kept"};
    CFuncFile::ListFiles(P("t"), all, "");
    const std::string t = P("t") + "/";
    EXPECT_EQ(all, (std::vector<std::string>{"kept", t + "X.TMP", t + "a/y.txt", t + "a/z.tmp", t + "b.txt",
                                             t + "c.tmp", t + "dir.tmp/inner.txt", t + "file-link.tmp"}));

    std::vector<std::string> tmp;
    // The filter is case-sensitive and is not limited to the end of the file name:
    // "dir.tmp/inner.txt" is taken because of its folder, "X.TMP" is not.
    CFuncFile::ListFiles(P("t") + "/", tmp, ".tmp");
    EXPECT_EQ(tmp,
              (std::vector<std::string>{t + "a/z.tmp", t + "c.tmp", t + "dir.tmp/inner.txt", t + "file-link.tmp"}));
}

TEST_F(FolderTree, ListJpegFiles) {
    Touch("p/1.jpg");
    Touch("p/2.JPG");
    Touch("p/3.Jpg");
    Touch("p/s/4.jpg");
    Touch("p/5.png");
    std::vector<std::string> files;
    CFuncFile::ListJpegFiles(P("p"), files);
    // Only the spellings in all small or all capital letters are taken, so "3.Jpg" is left out.
    // Subfolders are searched too.
    EXPECT_EQ(files, (std::vector<std::string>{P("p/1.jpg"), P("p/2.JPG"), P("p/s/4.jpg")}));
}

} // namespace
