/*
 * Checks process and module lists, command line splitting and program starts against what the
 * system tells of the test's own process and of short-lived children.
 */
#include "platform/sys/Processes.h"

#include "SysTestSupport.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

using ProcessesTest = SysTest;

TEST_F(ProcessesTest, TheOwnProcessIsListedByItsProgramFileName) {
    const auto processes = sys::ListProcesses();
    const auto own =
        std::find_if(processes.begin(), processes.end(), [](const sys::ProcessEntry& p) { return p.pid == getpid(); });
    // Ends the test here when nothing was found, as the next line dereferences the iterator.
    ASSERT_NE(own, processes.end());
    EXPECT_EQ(own->name, "test_platform_sys");
    EXPECT_TRUE(
        std::is_sorted(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

TEST_F(ProcessesTest, LoadedModulesIncludeTheProgramOnce) {
    const auto modules = sys::LoadedModulePaths();
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // An executable is mapped in several segments, so its path must be listed once and not once
    // for each.
    EXPECT_EQ(std::count(modules.begin(), modules.end(), exe), 1);
}

TEST_F(ProcessesTest, CommandLinesSplitAtBlanksOutsideDoubleQuotes) {
    // Single quotes are plain characters here and stay in the word, while double quotes group and
    // are removed.
    EXPECT_EQ(sys::SplitCommandLine(R"(prog "two words" 'single' plain)"),
              (std::vector<std::string>{"prog", "two words", "'single'", "plain"}));
    EXPECT_TRUE(sys::SplitCommandLine("").empty());
}

TEST_F(ProcessesTest, SpawnAnswersTheExitStatusWhenWaiting) {
    EXPECT_EQ(sys::Spawn({"sh", "-c", "exit 3"}, sys::SpawnOptions{false, true}), 3);
    // A program that cannot be started and an empty argument list both answer -1.
    EXPECT_EQ(sys::Spawn({"/nonexistent/program"}), -1);
    EXPECT_EQ(sys::Spawn({}), -1);
}

TEST_F(ProcessesTest, IdlePriorityStartsAtTheHighestNiceValue) {
    const int pid = sys::Spawn({"sleep", "2"}, sys::SpawnOptions{true, false});
    ASSERT_GT(pid, 0);
    // The child sleeps 2 s, so it is still there to be read after this 100 ms pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // The nice value is field 19; the name in field 2 holds no blanks here.
    for (int i = 0; i < 19 && stat >> field; ++i) {
    }
    // The loop stops with field 19 in hand. That the expected value is also 19, the highest nice
    // value, is a coincidence.
    EXPECT_EQ(field, "19");
    kill(pid, SIGTERM);
}
