#include "SetupTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace setuptest;

namespace {

constexpr int kWaitMs = 60000;

// The built Setup run as a user would script it, in folders of the test's own.
class SetupProgram : public testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"home", "config", "share", "runtime"}) {
            fs::create_directories(m_temp.Path() / folder);
        }
        ::chmod((m_temp / "runtime").c_str(), 0700);
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(m_temp / "home"));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_temp / "config"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_temp / "share"));
        env.insert("XDG_DATA_DIRS", QString::fromStdString(m_temp / "share"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_temp / "runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELM_UNATTENDED", "1");
        return env;
    }

    std::pair<int, std::string> Run(const std::string& program, const QProcessEnvironment& env) const {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(program), {});
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        return {process.exitCode(), process.readAllStandardError().toStdString()};
    }

    TempFolder m_temp;
};

} // namespace

TEST_F(SetupProgram, InstallsAVelmThatReachesItsLoginAndUninstallsIt) {
    const std::string folder = m_temp / "安装/VELM";
    QProcessEnvironment env = Environment();
    env.insert("VELM_SETUP_FOLDER", QString::fromStdString(folder));
    env.insert("VELM_SETUP_VDQ", "1");
    const auto [installed, installMessages] = Run(VELM_SETUP_PROGRAM, env);
    ASSERT_EQ(installed, 0) << installMessages;

    QProcess velm;
    velm.setProcessEnvironment(Environment());
    velm.start(QString::fromStdString(folder + "/VELM"), {});
    ASSERT_TRUE(velm.waitForStarted(kWaitMs));
    // The first start holds the instance once its lock exists; it then waits in the login window.
    const fs::path lock = m_temp.Path() / "runtime" / "VELM" / "{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock";
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(lock) && timer.elapsed() < kWaitMs && velm.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    EXPECT_TRUE(fs::exists(lock));
    QThread::msleep(500);
    EXPECT_EQ(velm.state(), QProcess::Running) << velm.readAllStandardError().toStdString();
    velm.terminate();
    velm.waitForFinished(kWaitMs);
    const std::string messages = velm.readAllStandardError().toStdString();
    EXPECT_EQ(messages.find("[提示]"), std::string::npos) << messages;

    const auto [removed, uninstallMessages] = Run(folder + "/Uninstall", Environment());
    EXPECT_EQ(removed, 0) << uninstallMessages;
    std::vector<std::string> left;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        left.push_back(fs::relative(item.path(), folder).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "data/TORVANData.db"}));
    EXPECT_FALSE(fs::exists(m_temp / "home/Desktop/VELM.desktop"));
    EXPECT_FALSE(fs::exists(m_temp / "share/applications/velm-vdq.desktop"));
}

TEST_F(SetupProgram, UninstallWithoutAnInstallationSaysSo) {
    fs::copy_file(VELM_UNINSTALL_PROGRAM, m_temp / "Uninstall");
    const auto [code, messages] = Run(m_temp / "Uninstall", Environment());
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("没有找到"), std::string::npos) << messages;
}

TEST_F(SetupProgram, ADamagedPayloadIsRefusedBeforeAnythingIsWritten) {
    std::string setup = ReadAll(VELM_SETUP_PROGRAM);
    setup[setup.size() - 100] ^= 0x55; // inside the last entry of the payload
    WriteAll(m_temp / "Setup", setup);
    fs::permissions(m_temp / "Setup", fs::perms::owner_all);
    QProcessEnvironment env = Environment();
    env.insert("VELM_SETUP_FOLDER", QString::fromStdString(m_temp / "VELM"));
    const auto [code, messages] = Run(m_temp / "Setup", env);
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("安装包已损坏，安装失败！"), std::string::npos) << messages;
}
