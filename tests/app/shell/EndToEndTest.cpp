#include "tests/common/system/ProcessTestSupport.h"
#include "common/file/CFuncFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_root / "runtime").string()));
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

    fs::path m_root;
};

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
