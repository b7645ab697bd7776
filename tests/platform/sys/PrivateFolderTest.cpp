/*
 * Checks where the program's runtime, state and cache folders lie, and how a folder is made the
 * user's alone. The path tests set environment variables through ScopedEnv and compare the strings
 * that come back, while the folder tests work on real files, links and folders below the test's
 * own root. PrivateFolderProblem is compared word for word, so a change to its text must be made
 * here too.
 */
#include "platform/sys/files/PrivateFolder.h"

#include "SysTestSupport.h"

#include <sys/wait.h>

using PrivateFolderTest = SysTest;

TEST_F(PrivateFolderTest, RuntimeFolderHoldsTheNamedFolder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_root.string());
    EXPECT_EQ(sys::TempRoot(), m_root.string() + "/");
    EXPECT_EQ(sys::TempFolderPath("VELM"), m_root.string() + "/VELM/");
    // An empty name still gets its closing slash after the root's own, hence the two at the end.
    EXPECT_EQ(sys::TempFolderPath(""), m_root.string() + "//");
}

TEST_F(PrivateFolderTest, SharedTempFolderPutsTheUserIdInTheName) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv temp("TMPDIR", P("shared"));
    EXPECT_EQ(sys::TempRoot(), P("shared") + "/");
    // A temp folder may be shared by several users, so the name carries the id: user 1000 gets
    // VELM-1000.
    EXPECT_EQ(sys::TempFolderPath("VELM"), P("shared") + "/VELM-" + std::to_string(getuid()) + "/");
}

TEST_F(PrivateFolderTest, ARuntimeFolderOfAnotherKindIsNotUsed) {
    // The variable names something that exists but is a regular file, so TMPDIR is taken instead.
    Write("file", "x");
    ScopedEnv runtime("XDG_RUNTIME_DIR", P("file"));
    ScopedEnv temp("TMPDIR", m_root.string());
    EXPECT_EQ(sys::TempRoot(), m_root.string() + "/");
}

// The logs' state folder and the caches are found the one way, from their XDG variable.
TEST_F(PrivateFolderTest, TheProgramsUserFoldersFollowTheXdgRules) {
    const std::string uid = std::to_string(getuid());
    struct Case {
        const char* name;
        // With nullopt the variable is unset. A relative path counts as unset too: "xdg/state"
        // gives way to HOME, and the relative "home" gives way to /var/tmp with the user id.
        std::optional<std::string> variable, home;
        std::string expected;
    } cases[] = {
        {"an absolute base folder", "/xdg/state", "/home/u", "/xdg/state/VELM/"},
        {"a relative one is not used", "xdg/state", "/home/u/", "/home/u/.local/state/VELM/"},
        {"none set", std::nullopt, "/home/u", "/home/u/.local/state/VELM/"},
        {"no absolute home either", std::nullopt, "home", "/var/tmp/VELM-" + uid + "/"},
    };
    for (const Case& c : cases) {
        ScopedEnv variable("XDG_STATE_HOME", c.variable);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(sys::UserProgramFolder("XDG_STATE_HOME", ".local/state"), c.expected) << c.name;
    }
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(sys::UserCacheFolder(), "/home/u/.cache/VELM/");
}

TEST_F(PrivateFolderTest, MadeFoldersArePrivate) {
    ASSERT_TRUE(sys::MakePrivateFolder(P("a/b/VELM/")));
    EXPECT_TRUE(sys::IsPrivateFolder(P("a/b/VELM")));

    std::filesystem::create_directories(P("open"));
    // Set outright, since the mode of a newly made folder depends on the umask: under 077 it would
    // already be private and the next check would fail.
    chmod(P("open").c_str(), 0755);
    EXPECT_FALSE(sys::IsPrivateFolder(P("open")));
    // A folder that already exists is tightened, not just accepted.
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

// The reason names what stood in the way, in the program's words: the part of the path that is a file, or
// the folder that could not be made with the one that refused it.
TEST_F(PrivateFolderTest, TheProblemNamesWhatStoodInTheWay) {
    Write("plain", "x");
    EXPECT_EQ(sys::PrivateFolderProblem(P("plain/sub/VELM/")), "错误原因：" + P("plain") + "不是文件夹");
    EXPECT_EQ(sys::PrivateFolderProblem(P("plain/VELM")), "错误原因：" + P("plain") + "不是文件夹");
    EXPECT_EQ(sys::PrivateFolderProblem(P("plain")), "错误原因：" + P("plain") + "不是文件夹");

    // A folder the user may not write: as another user when the tests run as root.
    std::filesystem::create_directories(P("locked"));
    ::chmod(m_root.c_str(), 0755);
    ::chmod(P("locked").c_str(), 0555);
    // The child has its own copy of the memory after the fork, so its text can only come back
    // through a pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Root may write in a 0555 folder, so the child gives up root first. If it cannot, it
        // sends nothing and the empty text fails the comparison.
        if (::geteuid() == 0 && ::setuid(40003) != 0) {
            ::_exit(1);
        }
        const std::string problem = sys::PrivateFolderProblem(P("locked/a/b/VELM"));
        ::_exit(::write(pipeFds[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string problem;
    char buffer[1024];
    // Reads until the end of the pipe, which comes only because the parent closed its own writing
    // end above.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        problem.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Neither a nor b exists, so the folder that refused is locked, the nearest one that does.
    EXPECT_EQ(problem, "错误原因：无法建立" + P("locked/a/b/VELM") + "（" + P("locked") + "：没有写入权限）");
}
