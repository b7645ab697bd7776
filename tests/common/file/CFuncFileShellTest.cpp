/*
 * Checks the CFuncFile helpers that stand in for shell services: choosing a folder, copying,
 * registering a library and appending debug lines. The folder dialog is replaced by
 * FolderBrowserSeam, which hands out queued answers in order and records what was asked. The other
 * tests work on real files and judge the result by what is on disk afterwards or by the returned
 * bool.
 */
#include "common/file/CFuncFile.h"
#include "common/file/FolderBrowser.h"

#include "FileTestFolder.h"

#include <fstream>
#include <sstream>

namespace {

using ShellHelpers = FileTestFolder;

// A file that cannot be opened reads as an empty text, so a missing copy fails the comparison with
// its expected content.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The path is both the starting folder and the result. The first answer replaces it; the second,
// without a value, stands for a cancelled dialog and leaves it as it was.
TEST(FolderBrowsing, ChosenFolderReplacesThePath) {
    FolderBrowserSeam seam;
    seam.QueueAnswer("/srv/VELM");
    seam.QueueAnswer(std::nullopt);
    std::string path = "/opt/VELM";
    EXPECT_TRUE(CFuncFile::BrowseForFolder(path, nullptr, "选择安装目录"));
    EXPECT_EQ(path, "/srv/VELM");
    EXPECT_FALSE(CFuncFile::BrowseForFolder(path, nullptr, "选择安装目录"));
    EXPECT_EQ(path, "/srv/VELM");
    ASSERT_EQ(seam.Requests().size(), 2u);
    EXPECT_EQ(seam.Requests()[0].initialFolder, "/opt/VELM");
    EXPECT_EQ(seam.Requests()[0].title, "选择安装目录");
    EXPECT_TRUE(seam.Requests()[0].statusLine);
}

// The old path is not passed on as the starting folder. An empty answer is still an answer: the
// call returns true and the path is emptied.
TEST(FolderBrowsing, SimpleBrowserStartsWithoutAFolder) {
    FolderBrowserSeam seam;
    seam.QueueAnswer("");
    std::string path = "/old";
    EXPECT_TRUE(CFuncFile::BrowseForFolderSimple(path, nullptr, "t"));
    EXPECT_EQ(path, "");
    EXPECT_EQ(seam.Requests()[0].initialFolder, "");
    EXPECT_FALSE(seam.Requests()[0].statusLine);
}

// An existing folder as target takes the copy inside it; a target that does not exist becomes the
// name of the copy.
TEST_F(ShellHelpers, CopyByShellCopiesWithoutQuestions) {
    Touch("src/a.txt", "A");
    Touch("src/tree/b.txt", "B");
    std::filesystem::create_directories(P("dest"));

    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/a.txt"), P("dest")));
    EXPECT_EQ(Read(P("dest/a.txt")), "A");
    // A name already taken is not overwritten; the copy gets a name of its own.
    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/a.txt"), P("dest")));
    EXPECT_EQ(Read(P("dest/a - 副本.txt")), "A");
    // Naming the existing file itself as the target does not replace it either. The first free
    // name is now the one numbered 2.
    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/a.txt"), P("dest/a.txt")));
    EXPECT_TRUE(Exists("dest/a - 副本 (2).txt"));

    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/a.txt"), P("dest/renamed.txt")));
    EXPECT_EQ(Read(P("dest/renamed.txt")), "A");
    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/tree"), P("dest")));
    EXPECT_EQ(Read(P("dest/tree/b.txt")), "B");
    // With a pattern the target is a folder, and it is made when it is missing.
    EXPECT_TRUE(CFuncFile::CopyByShell(P("src/*.txt"), P("many")));
    EXPECT_EQ(Read(P("many/a.txt")), "A");

    EXPECT_FALSE(CFuncFile::CopyByShell(P("src/missing"), P("dest")));
    EXPECT_FALSE(CFuncFile::CopyByShell(P("src/*.none"), P("dest")));
    // A folder cannot be copied into its own subfolder, which would never come to an end.
    EXPECT_FALSE(CFuncFile::CopyByShell(P("src"), P("src/tree")));
}

// True needs a library that loads, has the entry point and reports success from it; a path that
// leads nowhere is a plain false.
TEST(RegisterComServer, CallsTheEntryPointOfTheLibrary) {
    EXPECT_TRUE(CFuncFile::RegisterComServer(VELM_REGISTER_OK));
    EXPECT_FALSE(CFuncFile::RegisterComServer(VELM_REGISTER_FAIL));
    EXPECT_FALSE(CFuncFile::RegisterComServer(VELM_REGISTER_NONE));
    EXPECT_FALSE(CFuncFile::RegisterComServer("/no/such/module.so"));
    EXPECT_FALSE(CFuncFile::RegisterComServer(""));
}

TEST_F(ShellHelpers, RegisterComServerRefusesAFileThatIsNoLibrary) {
    EXPECT_FALSE(CFuncFile::RegisterComServer(Touch("fake.so", "not a library")));
}

TEST_F(ShellHelpers, DebugLinesAreAppendedInTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    // The debug file is opened by a relative name, so the test moves into its own folder first.
    std::filesystem::current_path(m_root);
    CFuncFile::AppendDebugLine("first");
    CFuncFile::AppendDebugLine("第二");
    // The current folder belongs to the whole process. It is put back before the checks, because a
    // failed ASSERT leaves the test at once.
    std::filesystem::current_path(previous);
    std::istringstream lines(Read(P("deug.txt")));
    std::string line;
    std::vector<std::string> texts;
    while (std::getline(lines, line)) {
        ASSERT_GE(line.size(), 19u);
        // Only the text after the first tab is compared, as the part before it may differ from run
        // to run. A line without a tab would be kept whole, since npos + 1 is 0, and fail below.
        texts.push_back(line.substr(line.find('\t') + 1));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "第二"}));
}

} // namespace
