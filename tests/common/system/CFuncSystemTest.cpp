#include "common/system/CFuncSystem.h"

#include "../QtTestApp.h"
#include "platform/sys/DesktopOpen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string OwnExe() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

TEST(CFuncSystem, AppFolderWithAndWithoutTheTrailingSlashNameOneFolder) {
    const std::string with = CFuncSystem::GetAppFolder(true);
    const std::string without = CFuncSystem::GetAppFolder(false);
    ASSERT_FALSE(without.empty());
    EXPECT_EQ(with, without + "/");
    EXPECT_EQ(with + "test_common", CFuncSystem::GetAppFilePath());
    EXPECT_EQ(CFuncSystem::GetAppName(), "test_common");
}

TEST(CFuncSystem, TempFolderEndsInOneSlashAndTheEmptyNameInTwo) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    const std::string runtime = std::filesystem::temp_directory_path() / ("velm_rt_" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(CFuncSystem::GetTempFolder("VELM"), runtime + "/VELM/");
    EXPECT_EQ(CFuncSystem::GetTempFolder(""), runtime + "//");
    if (old != nullptr) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(runtime);
}

TEST(CFuncSystem, ProcessNamesCompareExactlyButTheIdLookupIgnoresCase) {
    EXPECT_TRUE(CFuncSystem::IsProcessRunning("test_common"));
    EXPECT_FALSE(CFuncSystem::IsProcessRunning("TEST_COMMON"));
    EXPECT_FALSE(CFuncSystem::IsProcessRunning("test_commo"));
    EXPECT_GT(CFuncSystem::FindProcessIdByName("TEST_Common"), 0);
    EXPECT_EQ(CFuncSystem::FindProcessIdByName("no-such-program-here"), -1);
    EXPECT_EQ(CFuncSystem::FindProcessWindowByName("no-such-program-here"), nullptr);
    EXPECT_EQ(CFuncSystem::FindWindowOfProcess(1), nullptr);
}

TEST(CFuncSystem, LoadedModuleIsFoundByAnyCaseOfAPart) {
    std::string path = "stale";
    ASSERT_TRUE(CFuncSystem::FindLoadedModulePath("Test_Common", path));
    std::string upper = OwnExe();
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(path, upper);
    EXPECT_FALSE(CFuncSystem::FindLoadedModulePath("no-such-module-anywhere", path));
    EXPECT_EQ(path, "");
}

TEST(CFuncSystem, RunProgramModes) {
    std::vector<std::string> opened;
    sys::SetDesktopOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    EXPECT_FALSE(CFuncSystem::RunProgram(0, "true"));
    EXPECT_FALSE(CFuncSystem::RunProgram(5, "true"));
    EXPECT_FALSE(CFuncSystem::RunProgram(CFuncSystem::kOpenQuietly, "/tmp/a.pdf"));
    EXPECT_TRUE(CFuncSystem::RunProgram(CFuncSystem::kOpen, "/tmp/b.pdf"));
    sys::SetDesktopOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a.pdf", "/tmp/b.pdf"}));
    EXPECT_TRUE(CFuncSystem::RunProgram(CFuncSystem::kRunCommand, "true"));
    EXPECT_TRUE(CFuncSystem::RunProgram(CFuncSystem::kRunAtIdlePriority, "\"/bin/sh\" -c true"));
    EXPECT_FALSE(CFuncSystem::RunProgram(CFuncSystem::kRunCommand, "/no/such/program"));
}

TEST(CFuncSystem, ClipboardTextComesBack) {
    EnsureQtApp();
    CFuncSystem::CopyTextToClipboard("调出");
    EXPECT_EQ(CFuncSystem::GetClipboardText(), "调出");
    EXPECT_EQ(CFuncSystem::GetWheelScrollLines(), 3);
}

TEST(CFuncSystem, VersionOfAFileWithoutAStampIsEmpty) {
    const std::string file = std::filesystem::temp_directory_path() / ("velm_nostamp_" + std::to_string(getpid()));
    { std::ofstream(file) << "no stamp"; }
    EXPECT_EQ(CFuncSystem::GetModuleVersionString(file), "");
    std::filesystem::remove(file);
}

TEST(CFuncSystem, CompareDottedVersions) {
    struct Row {
        const char* current;
        const char* offered;
        int result;
    };
    const Row rows[] = {
        {"1.0.0.5", "1.0.0.6", 1},
        {"1.0.0.5", "1.0.0.5", 0},
        {"1.0.0.5", "", 0},
        {"", "1.0.0.0", 1},
        {"1.0.0", "2.0.0.0", 0},
        {"1.2.0.0", "1.3.0.0", 1},
        {"4.7.1.0", "4.8", 1},
        {"4.7.1.0", "4.7", 0},
        // An older offer never counts as newer, whatever its later parts.
        {"1.2.0.0", "1.1.9.9", 0},
        {"2.0.0.0", "1.5.0.0", 0},
        {"1.9.0.0", "1.10.0.0", 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CFuncSystem::CompareDottedVersions(row.current, row.offered), row.result)
            << row.current << " / " << row.offered;
    }
}
