#include "platform/sys/PrivateFolder.h"

#include "SysTestSupport.h"

using PrivateFolderTest = SysTest;

TEST_F(PrivateFolderTest, RuntimeFolderHoldsTheNamedFolder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_root.string());
    EXPECT_EQ(sys::TempRoot(), m_root.string() + "/");
    EXPECT_EQ(sys::TempFolderPath("VELM"), m_root.string() + "/VELM/");
    EXPECT_EQ(sys::TempFolderPath(""), m_root.string() + "//");
}

TEST_F(PrivateFolderTest, SharedTempFolderPutsTheUserIdInTheName) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv temp("TMPDIR", P("shared"));
    EXPECT_EQ(sys::TempRoot(), P("shared") + "/");
    EXPECT_EQ(sys::TempFolderPath("VELM"), P("shared") + "/VELM-" + std::to_string(getuid()) + "/");
}

TEST_F(PrivateFolderTest, ARuntimeFolderOfAnotherKindIsNotUsed) {
    Write("file", "x");
    ScopedEnv runtime("XDG_RUNTIME_DIR", P("file"));
    ScopedEnv temp("TMPDIR", m_root.string());
    EXPECT_EQ(sys::TempRoot(), m_root.string() + "/");
}

TEST_F(PrivateFolderTest, MadeFoldersArePrivate) {
    ASSERT_TRUE(sys::MakePrivateFolder(P("a/b/VELM/")));
    EXPECT_TRUE(sys::IsPrivateFolder(P("a/b/VELM")));

    std::filesystem::create_directories(P("open"));
    chmod(P("open").c_str(), 0755);
    EXPECT_FALSE(sys::IsPrivateFolder(P("open")));
    ASSERT_TRUE(sys::MakePrivateFolder(P("open")));
    EXPECT_TRUE(sys::IsPrivateFolder(P("open")));
}

TEST_F(PrivateFolderTest, SymbolicLinksAndFilesAreRefused) {
    std::filesystem::create_directories(P("real"));
    std::filesystem::create_directory_symlink(P("real"), P("link"));
    EXPECT_FALSE(sys::MakePrivateFolder(P("link")));
    EXPECT_FALSE(sys::IsPrivateFolder(P("link")));
    Write("plain", "x");
    EXPECT_FALSE(sys::MakePrivateFolder(P("plain")));
    EXPECT_FALSE(sys::MakePrivateFolder(""));
}
