#include "common/log/DebugTexts.h"
#include "common/log/LogFile.h"
#include "common/log/ProgramDataFolders.h"
#include "common/system/CFuncSystem.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder =
            std::filesystem::temp_directory_path() / ("velm_log_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        m_seam = std::make_unique<LogFileSeam>(Folder(), [this] { return m_now; });
    }
    void TearDown() override {
        m_seam.reset();
        std::filesystem::remove_all(m_folder);
    }
    std::string Folder() const { return (m_folder / "Log").string(); }
    std::string FileOf(const std::string& date) const {
        return Folder() + "/Log_" + CFuncSystem::GetAppName() + "_" + date + ".txt";
    }

    std::filesystem::path m_folder;
    std::tm m_now = At(2024, 7, 13, 16, 52, 20);
    std::unique_ptr<LogFileSeam> m_seam;
};

TEST_F(LogFileTest, LinesOfOneDayGoIntoOneFileInOrder) {
    WriteLogFile("Connect failed:错误原因:找不到文件", false, "3");
    m_now = At(2024, 7, 13, 16, 52, 21);
    WriteLogFile("second", false, "7");
    const std::string path = FileOf("20240713");
    EXPECT_EQ(LogFilePath(m_now), path);
    EXPECT_EQ(ReadAll(path), "07-13 16:52:20  3  Connect failed:错误原因:找不到文件\n"
                             "07-13 16:52:21  7  second\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, MidnightStartsTheNextDaysFile) {
    m_now = At(2024, 12, 31, 23, 59, 59);
    WriteLogFile("last", false, "3");
    m_now = At(2025, 1, 1, 0, 0, 0);
    WriteLogFile("first", false, "3");
    EXPECT_EQ(ReadAll(FileOf("20241231")), "12-31 23:59:59  3  last\n");
    EXPECT_EQ(ReadAll(FileOf("20250101")), "01-01 00:00:00  3  first\n");
}

TEST_F(LogFileTest, StartingANewFileReplacesTheDaysLines) {
    WriteLogFile("old", false, "3");
    WriteLogFile("new", true, "3");
    WriteLogFile("next", false, "3");
    EXPECT_EQ(ReadAll(FileOf("20240713")), "07-13 16:52:20  3  new\n07-13 16:52:20  3  next\n");
}

TEST_F(LogFileTest, ALinkInPlaceOfTheFileIsNotFollowed) {
    std::filesystem::create_directories(Folder());
    const std::string victim = (m_folder / "victim.txt").string();
    std::ofstream(victim) << "keep";
    std::filesystem::create_symlink(victim, FileOf("20240713"));
    WriteLogFile("line", false, "3");
    WriteLogFile("line", true, "3");
    EXPECT_EQ(ReadAll(victim), "keep");
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeMeansNoLineAndNoFailure) {
    std::filesystem::create_directories(m_folder);
    std::ofstream((m_folder / "Log").string()) << "a file where the folder should be";
    WriteLogFile("lost", false, "3");
    EXPECT_EQ(ReadAll((m_folder / "Log").string()), "a file where the folder should be");
}

TEST_F(LogFileTest, AKilledWriterLeavesOnlyWholeLines) {
    m_seam.reset();
    const std::string folder = Folder();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LogFileSeam seam(folder, [] { return At(2024, 7, 13, 1, 2, 3); });
        const std::string text(300, 'x');
        for (int i = 0;; ++i) {
            WriteLogFile(std::to_string(i) + " " + text, false, "3");
        }
    }
    const std::string path = FileOf("20240713");
    // Let the child write for a while, then kill it in the middle of its work.
    for (int i = 0; i < 200 && ReadAll(path).size() < 20000; ++i) {
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string content = ReadAll(path);
    ASSERT_FALSE(content.empty());
    ASSERT_EQ(content.back(), '\n');
    std::istringstream lines(content);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_TRUE(std::regex_match(line, std::regex("07-13 01:02:03  3  " + std::to_string(count) + " x{300}")))
            << "line " << count;
    }
    EXPECT_GT(count, 10);
}

TEST(ProgramDataFolders, AWritableProgramFolderHoldsLogsAndCache) {
    // The test program's own folder is writable.
    EXPECT_EQ(ProgramStateFolder(), CFuncSystem::GetAppFolder(true));
    EXPECT_EQ(ProgramCacheFolder(), CFuncSystem::GetAppFolder(true));
}

TEST(DebugTexts, ShowTheValuesInAnOkBoxTitledWithTheProgram) {
    ui::MessageBoxSeam seam;
    DebugShowInt(-42);
    DebugShowText(std::string_view("text"));
    DebugShowText(static_cast<const char*>(nullptr));
    DebugShowFloat(1.5f);
    DebugShowDouble(3.14159, 2);
    DebugShowPoint(10, -20);
    DebugShowRect(1, 2, 3, 4);
    const char* expected[] = {"-42", "text", "", "1.500000", "3.14", "X:10  Y:-20", "1  2  3  4"};
    ASSERT_EQ(seam.Shown().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(seam.Shown()[i].text, expected[i]);
        EXPECT_EQ(seam.Shown()[i].title, CFuncSystem::GetAppName());
        EXPECT_EQ(seam.Shown()[i].Buttons(), ui::MB_OK);
    }
}

TEST(DebugTexts, KillCurrentProcessEndsAtOnceWithCodeZero) {
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("cleanup ran", stderr); });
            KillCurrentProcess();
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
