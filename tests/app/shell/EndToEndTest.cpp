#include "tests/common/system/ProcessTestSupport.h"
#include "common/file/CFuncFile.h"
#include "tests/KilledWriter.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 30000;

// A program folder staged from the build's, a home folder and a runtime folder, all of the test's own.
class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("velm_e2e_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "program");
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "runtime");
        chmod((m_root / "runtime").c_str(), 0700);
        for (const char* file : {"VELM", "libBrelCrypt.so", "Drapnel.so"}) {
            fs::copy_file(fs::path(VELM_PROGRAM_DIR) / file, m_root / "program" / file);
        }
    }
    void TearDown() override { fs::remove_all(m_root); }

    void StageDatabaseAndSettings() const {
        fs::copy(fs::path(VELM_PROGRAM_DIR) / "data", m_root / "program" / "data", fs::copy_options::recursive);
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "VELM.ini", m_root / "program" / "VELM.ini");
    }

    void Start(QProcess& process, const QStringList& arguments = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString((m_root / "home").string()));
        if (m_sharedTemp) {
            // A desktop without a runtime folder: the shared temporary folder of the test stands for /tmp.
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", QString::fromStdString((m_root / "tmp").string()));
        } else {
            env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_root / "runtime").string()));
        }
        env.remove("XDG_CACHE_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELM_UNATTENDED", "1");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString((m_root / "program" / "VELM").string()), arguments);
        ASSERT_TRUE(process.waitForStarted(kWaitMs));
    }

    // Runs the program to its end: its exit code and what it wrote to standard error.
    std::pair<int, std::string> RunToEnd(const QStringList& arguments = {}) const {
        QProcess process;
        Start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        return {process.exitCode(), process.readAllStandardError().toStdString()};
    }

    // Waits until the program holds the file and the database open, which it does at its login.
    static bool WaitAtLogin(QProcess& program, const fs::path& held, const fs::path& database) {
        QElapsedTimer timer;
        timer.start();
        while (!(fs::exists(held) && HoldsOpen(program.processId(), database)) && timer.elapsed() < kWaitMs &&
               program.state() == QProcess::Running) {
            QThread::msleep(50);
        }
        return fs::exists(held) && HoldsOpen(program.processId(), database);
    }

    fs::path Database() const { return m_root / "program" / "data" / "TORVANData.db"; }

    fs::path m_root;
    bool m_sharedTemp = false;
};

constexpr const char* kInstanceLock = "{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock";

// The working folders of running programs in the named folder, with their locks.
std::vector<std::string> WorkingFolders(const fs::path& named) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(named, error)) {
        if (entry.path().filename().string().rfind("instance-", 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

} // namespace

TEST_F(EndToEnd, TheProgramCarriesItsVersion) {
    EXPECT_EQ(CFuncFile::GetFileVersionString((m_root / "program" / "VELM").string()), "4.7.1.0");
}

TEST_F(EndToEnd, WithoutVelmIniTheProgramSaysSoAndEnds) {
    const auto [code, messages] = RunToEnd();
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("[提示] DbType被改动！"), std::string::npos) << messages;
}

TEST_F(EndToEnd, WithoutTheResourceModuleTheProgramSaysSoAndEnds) {
    fs::remove(m_root / "program" / "Drapnel.so");
    StageDatabaseAndSettings();
    const auto [code, messages] = RunToEnd();
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("[提示] 资源加载失败！"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("DbType"), std::string::npos) << messages;
}

TEST_F(EndToEnd, TheStagedProgramReachesTheLoginAndASecondStartEndsQuietly) {
    StageDatabaseAndSettings();
    QProcess first;
    Start(first);
    // The first start holds the instance once its lock exists; with its database open it then waits in the
    // login window.
    const fs::path lock = m_root / "runtime" / "VELM" / "{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock";
    const fs::path database = m_root / "program" / "data" / "TORVANData.db";
    QElapsedTimer timer;
    timer.start();
    while (!(fs::exists(lock) && HoldsOpen(first.processId(), database)) && timer.elapsed() < kWaitMs &&
           first.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(fs::exists(lock));
    EXPECT_TRUE(HoldsOpen(first.processId(), database)) << "the program stopped before its login";
    QThread::msleep(500);
    EXPECT_EQ(first.state(), QProcess::Running);

    const auto [code, messages] = RunToEnd();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(messages.find("[提示]"), std::string::npos) << messages;

    first.terminate();
    first.waitForFinished(kWaitMs);
    const std::string firstMessages = first.readAllStandardError().toStdString();
    EXPECT_EQ(firstMessages.find("[提示]"), std::string::npos) << firstMessages;
}

// A logout or a request to end (SIGHUP, SIGTERM) ends the program as closing it would: it exits normally
// and its working folder goes with it.
TEST_F(EndToEnd, EndedByASignalTheProgramEndsAsIfClosedAndItsWorkingFolderGoes) {
    StageDatabaseAndSettings();
    const fs::path named = m_root / "runtime" / "VELM";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess program;
        Start(program);
        ASSERT_TRUE(WaitAtLogin(program, named / kInstanceLock, Database()));
        ASSERT_EQ(WorkingFolders(named).size(), 2u); // the folder and its lock
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(kWaitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(WorkingFolders(named).empty()) << WorkingFolders(named).front();
    }
}

// Without a runtime folder, a shared temporary folder where another user took the program's name first: the
// program makes its folder among the user's own files on disk, with the one-instance lock in it.
TEST_F(EndToEnd, AFolderPlantedByAnotherUserGivesWayToAPrivateFolderOfOurOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user can be planted by root only";
    }
    StageDatabaseAndSettings();
    m_sharedTemp = true;
    const fs::path planted = m_root / "tmp" / ("VELM-" + std::to_string(::getuid()));
    fs::create_directories(planted);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    ::chmod(planted.c_str(), 0777);
    const fs::path own = m_root / "home" / ".cache" / "VELM" / "Runtime" / "VELM";

    QProcess first;
    Start(first);
    ASSERT_TRUE(WaitAtLogin(first, own / kInstanceLock, Database()));
    EXPECT_EQ(WorkingFolders(own).size(), 2u);
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    // The lock holds: a second start hands over to the first and ends quietly.
    const auto [code, messages] = RunToEnd();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(messages.find("[提示]"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("临时目录创建失败"), std::string::npos) << messages;

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_TRUE(fs::is_empty(planted));
    EXPECT_TRUE(WorkingFolders(own).empty());
}

// A backup killed while it was written leaves its partial file beside the old one: the next start removes it.
TEST_F(EndToEnd, AStartRemovesThePartialFileOfAKilledWriter) {
    StageDatabaseAndSettings();
    fs::create_directories(m_root / "stick");
    std::ofstream(m_root / "stick" / "data.bak") << "the backup of yesterday";
    const std::string partial = LeaveAKilledWriter((m_root / "stick" / "data.bak").string(), "a partial backup",
                                                   (m_root / "home" / ".cache").string());
    ASSERT_TRUE(fs::exists(partial));

    QProcess program;
    Start(program);
    ASSERT_TRUE(WaitAtLogin(program, m_root / "runtime" / "VELM" / kInstanceLock, Database()));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::is_empty(m_root / "home" / ".cache" / "VELM" / "Pending"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "stick"), {}), 1);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kWaitMs));
}
