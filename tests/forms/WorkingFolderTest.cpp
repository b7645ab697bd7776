// Two programs of one user run side by side (an offline viewer beside the main window, two clients): each
// works in a folder of its own, empties only that one, and the files of a program that was killed go at
// the next start. The other program is this test program started again (OtherProgram below).
#include "tests/common/system/ProcessTestSupport.h"
#include "common/file/CFuncFile.h"
#include "forms/io/WorkingFolder.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kControl = "VELM_TEST_OTHER_PROGRAM";
constexpr const char* kMode = "VELM_TEST_OTHER_MODE";

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Waits (generously: the machine may be loaded) until the file exists.
bool WaitFor(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void Touch(const std::string& path) {
    std::ofstream(path) << "1";
}

class WorkingFolders : public ::testing::Test {
protected:
    void SetUp() override {
        m_runtime.Use(m_dir.File("runtime"));
        m_control = m_dir.File("control");
        std::filesystem::create_directories(m_control);
    }
    void TearDown() override {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        m_runtime.Restore();
    }

    // Starts the other program in the mode; its process id.
    pid_t StartOther(const std::string& mode) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        ::setenv(kControl, m_control.c_str(), 1);
        ::setenv(kMode, mode.c_str(), 1);
        // The environment runs only where a test is chosen; it ends the program before that test.
        std::string filter = "--gtest_filter=WorkingFolders.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        // What the other program reports goes to a file of its own, shown when it fails.
        posix_spawn_file_actions_t output;
        ::posix_spawn_file_actions_init(&output);
        ::posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, (m_control + "/" + mode + ".log").c_str(),
                                           O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, self.c_str(), &output, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&output);
        ::unsetenv(kControl);
        ::unsetenv(kMode);
        return failed == 0 ? pid : -1;
    }

    // Its exit status; what it reported is shown when it failed.
    int WaitForOther() {
        int status = -1;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            for (const char* mode : {"hold", "start"}) {
                std::cerr << ReadText(m_control + "/" + mode + ".log");
            }
        }
        return status;
    }

    adotest::TempDir m_dir;
    PrivateRuntimeFolder m_runtime;
    std::string m_control;
    pid_t m_child = -1;
};

} // namespace

namespace {

// The other program of the tests below, when this test program is started as one: it holds a working
// file, empties its own working folder when asked (as opening an archive does) and ends when told, or
// waits to be killed. It runs before any test and ends the program.
class OtherProgram : public ::testing::Environment {
public:
    void SetUp() override {
        const char* control = std::getenv(kControl);
        const char* mode = std::getenv(kMode);
        if (control != nullptr && mode != nullptr) {
            std::exit(Run(control, mode));
        }
    }

private:
    static int Run(const std::string& folder, const std::string& mode) {
        if (mode == "start") {
            return forms::WorkingFolder().empty() ? 1 : 0;
        }
        const std::string file = forms::NewWorkingFilePath(".vdq");
        if (file.empty()) {
            std::cout << "no working folder" << std::endl;
            return 1;
        }
        std::ofstream(file) << "a deciphered offline archive";
        ::chmod(file.c_str(), 0400);
        std::ofstream(folder + "/file.new") << file;
        std::filesystem::rename(folder + "/file.new", folder + "/file");
        if (!WaitFor(folder + "/empty")) {
            return 1;
        }
        CFuncFile::DeleteFolderFiles(forms::WorkingFolder());
        Touch(folder + "/emptied");
        return WaitFor(folder + "/end") ? 0 : 1;
    }
};

[[maybe_unused]] ::testing::Environment* const kOtherProgram = ::testing::AddGlobalTestEnvironment(new OtherProgram);

} // namespace

TEST_F(WorkingFolders, TwoRunningProgramsKeepEachOthersFiles) {
    m_child = StartOther("hold");
    ASSERT_GT(m_child, 0);
    ASSERT_TRUE(WaitFor(m_control + "/file"));
    const std::string theirs = ReadText(m_control + "/file");
    ASSERT_TRUE(std::filesystem::exists(theirs));

    // This program opens an archive: its working folder is emptied.
    const std::string mine = forms::NewWorkingFilePath(".doc");
    std::ofstream(mine) << "a document open for editing";
    EXPECT_NE(mine.substr(0, mine.rfind('/')), theirs.substr(0, theirs.rfind('/')));
    CFuncFile::DeleteFolderFiles(forms::WorkingFolder());
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_TRUE(std::filesystem::exists(theirs)) << "the other program's file survives";

    // The other program opens one.
    const std::string kept = forms::NewWorkingFilePath(".doc");
    std::ofstream(kept) << "a document open for editing";
    Touch(m_control + "/empty");
    ASSERT_TRUE(WaitFor(m_control + "/emptied"));
    EXPECT_TRUE(std::filesystem::exists(kept)) << "this program's file survives";
    Touch(m_control + "/end");
    EXPECT_EQ(WaitForOther(), 0);
}

TEST_F(WorkingFolders, AKilledProgramsFilesGoAtTheNextStart) {
    m_child = StartOther("hold");
    ASSERT_GT(m_child, 0);
    ASSERT_TRUE(WaitFor(m_control + "/file"));
    const std::string left = ReadText(m_control + "/file");
    ::kill(m_child, SIGKILL);
    WaitForOther();
    ASSERT_TRUE(std::filesystem::exists(left)) << "killed, the program removed nothing";

    m_child = StartOther("start");
    ASSERT_GT(m_child, 0);
    EXPECT_EQ(WaitForOther(), 0);
    EXPECT_FALSE(std::filesystem::exists(left)) << "the next start removed the deciphered copy";
}

TEST_F(WorkingFolders, AWorkingCopyIsWrittenWholeInsideTheFolder) {
    const std::string bytes("a\0document", 10);
    std::string cause;
    const std::string path = forms::WriteWorkingFile(bytes, ".pdf", cause);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(forms::WorkingFolder(), 0), 0u) << path;
    EXPECT_EQ(std::filesystem::path(path).extension(), ".pdf");
    EXPECT_EQ(ReadText(path), bytes);
    EXPECT_EQ(forms::WriteWorkingFile(bytes, "/../x.pdf", cause), "");
}
