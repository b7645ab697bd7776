/*
 * Runs the built Setup and Uninstall programs as child processes and judges them by exit code,
 * standard error and the files they leave. The fixture points the home, XDG and runtime folders at
 * a temporary tree, so each run sees only what its test put there. Environment() supplies the
 * settings, a test adds the installation folder where Setup needs it, and Run() waits for the
 * result. Besides the full cycle of install, start and uninstall, the tests cover a missing
 * installation, a killed writer's leftover, a damaged payload and files that can't be removed.
 */
#include "tests/common/system/ProcessTestSupport.h"
#include "SetupTestSupport.h"
#include "tests/KilledWriter.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace setuptest;

namespace {

// Upper bound for each single wait, not for a whole test.
constexpr int kWaitMs = 60000;

// The built Setup run as a user would script it, in folders of the test's own.
class SetupProgram : public testing::Test {
protected:
    // Runs before each test, since Environment() only names these folders and doesn't make them.
    // The runtime folder gets mode 0700 because the XDG rules require it to be open to its owner
    // alone.
    void SetUp() override {
        for (const char* folder : {"home", "config", "share", "runtime"}) {
            fs::create_directories(m_temp.Path() / folder);
        }
        ::chmod((m_temp / "runtime").c_str(), 0700);
    }

    // Builds a fresh copy on each call, so variables a test adds for Setup don't reach the later
    // runs of VELM or Uninstall.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(m_temp / "home"));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_temp / "config"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_temp / "share"));
        // Replaces the system's data folders as well, so desktop entries and file types of the
        // machine don't take part.
        env.insert("XDG_DATA_DIRS", QString::fromStdString(m_temp / "share"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_temp / "runtime"));
        env.remove("XDG_CACHE_HOME"); // the user's caches lie in the home folder above
        // Qt's offscreen platform needs no display server.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELM_UNATTENDED", "1");
        // Run under sudo, the test's installations must not write into the home of the user who ran it.
        env.remove("SUDO_UID");
        env.remove("SUDO_GID");
        return env;
    }

    // Gives the exit code and standard error. A program that doesn't start or finish in time fails
    // the test but doesn't stop it, and the exit code then means nothing; the QProcess destructor
    // kills a child that is still running.
    std::pair<int, std::string> Run(const std::string& program, const QProcessEnvironment& env,
                                    const QStringList& arguments = {}) const {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(program), arguments);
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        return {process.exitCode(), process.readAllStandardError().toStdString()};
    }

    TempFolder m_temp;
};

// Sorted, because directory order is unspecified. The error code overload makes a folder that
// can't be opened give an empty list instead of an exception.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(SetupProgram, InstallsAVelmThatReachesItsLoginAndUninstallsIt) {
    const std::string folder = m_temp / "安装/VELM";
    QProcessEnvironment env = Environment();
    env.insert("VELM_SETUP_FOLDER", QString::fromStdString(folder));
    env.insert("VELM_SETUP_VDQ", "1");
    const auto [installed, installMessages] = Run(VELM_SETUP_PROGRAM, env);
    ASSERT_EQ(installed, 0) << installMessages;
    // The staged program folder is the folder as Setup leaves it: the templates live in the database.
    const std::vector<std::string> templates = Names(std::string(VELM_PROGRAM_DIR) + "/Templates");
    EXPECT_TRUE(templates.empty());
    EXPECT_EQ(Names(folder + "/Templates"), templates);

    QProcess velm;
    velm.setProcessEnvironment(Environment());
    velm.start(QString::fromStdString(folder + "/VELM"), {});
    ASSERT_TRUE(velm.waitForStarted(kWaitMs));
    // The first start holds the instance once its lock exists; with the installed database open it then
    // waits in the login window.
    const fs::path lock = m_temp.Path() / "runtime" / "VELM" / "{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock";
    const fs::path database = fs::path(folder) / "data" / "TORVANData.db";
    QElapsedTimer timer;
    timer.start();
    // Polls for both signs together, because the lock can exist before the database is open. The
    // loop also ends on a timeout, so both are checked again below.
    while (!(fs::exists(lock) && HoldsOpen(velm.processId(), database)) && timer.elapsed() < kWaitMs &&
           velm.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_TRUE(HoldsOpen(velm.processId(), database)) << "the installed program stopped before its login";
    QThread::msleep(500);
    EXPECT_EQ(velm.state(), QProcess::Running) << velm.readAllStandardError().toStdString();
    // Asks the program to quit and waits, so that the messages read next include those written
    // while closing.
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
    // Only the user's database outlives the uninstall; the list and the Uninstall program itself
    // must be gone too, which Linux permits while that program runs.
    EXPECT_EQ(left, (std::vector<std::string>{"data", "data/TORVANData.db"}));
    EXPECT_FALSE(fs::exists(m_temp / "home/Desktop/VELM.desktop"));
    EXPECT_FALSE(fs::exists(m_temp / "share/applications/velm-vdq.desktop"));
}

TEST_F(SetupProgram, UninstallWithoutAnInstallationSaysSo) {
    // The program stands alone in its folder, with no uninstall.list beside it.
    fs::copy_file(VELM_UNINSTALL_PROGRAM, m_temp / "Uninstall");
    const auto [code, messages] = Run(m_temp / "Uninstall", Environment());
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("没有找到"), std::string::npos) << messages;
}

TEST_F(SetupProgram, AStartRemovesThePartialFileOfAKilledWriter) {
    fs::copy_file(VELM_UNINSTALL_PROGRAM, m_temp / "Uninstall");
    const std::string partial = LeaveAKilledWriter(m_temp / "VELM.ini", "[Settings]", m_temp / "home/.cache");
    ASSERT_TRUE(fs::exists(partial));
    // The exit code 1 comes from the missing installation, so the partial file must go even in a
    // run that otherwise achieves nothing.
    EXPECT_EQ(Run(m_temp / "Uninstall", Environment()).first, 1);
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(SetupProgram, ADamagedPayloadIsRefusedBeforeAnythingIsWritten) {
    std::string setup = ReadAll(VELM_SETUP_PROGRAM);
    // XOR with a nonzero value is sure to change the byte, whatever it was.
    setup[setup.size() - 100] ^= 0x55; // inside the last entry of the payload
    WriteAll(m_temp / "Setup", setup);
    // WriteAll creates a plain file, which can't be started until it has the execute permission.
    fs::permissions(m_temp / "Setup", fs::perms::owner_all);
    QProcessEnvironment env = Environment();
    env.insert("VELM_SETUP_FOLDER", QString::fromStdString(m_temp / "VELM"));
    const auto [code, messages] = Run(m_temp / "Setup", env);
    EXPECT_EQ(code, 1);
    EXPECT_NE(messages.find("安装包已损坏，安装失败！"), std::string::npos) << messages;
}

TEST_F(SetupProgram, AnUninstallThatCannotRemoveTheFilesNamesEachAndFails) {
    const std::string folder = m_temp / "VELM";
    QProcessEnvironment env = Environment();
    env.insert("VELM_SETUP_FOLDER", QString::fromStdString(folder));
    env.insert("VELM_SETUP_VDQ", "1");
    const auto [installed, installMessages] = Run(VELM_SETUP_PROGRAM, env);
    ASSERT_EQ(installed, 0) << installMessages;

    // Another user than the one who installed: as root, the uninstaller runs as nobody; as a user, the
    // folder is made read-only.
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    if (!root) {
        // Deleting a file needs write permission on its folder, not on the file, so this alone
        // blocks every removal directly inside it.
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    const auto [code, messages] =
        root ? Run("/usr/bin/setpriv", Environment(),
                   {"--reuid=65534", "--regid=65534", "--clear-groups", QString::fromStdString(folder + "/Uninstall")})
             : Run(folder + "/Uninstall", Environment());
    // Given back at once, as both the second uninstall below and the fixture's cleanup have to
    // delete from this folder.
    if (!root) {
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_NE(code, 0) << messages;
    EXPECT_NE(messages.find("VELM未能完全卸载，以下项目无法删除："), std::string::npos) << messages;
    // The opening bracket ends each name, so "/VELM（" matches only the program's own entry in the
    // list of failures and not a longer path that starts alike.
    for (const char* file : {"/VELM（", "/libBrelCrypt.so（", "/Uninstall（"}) {
        EXPECT_NE(messages.find(folder + file), std::string::npos) << file << "\n" << messages;
    }
    EXPECT_EQ(messages.find("VELM已卸载"), std::string::npos) << messages;
    EXPECT_TRUE(fs::exists(folder + "/VELM"));
    EXPECT_TRUE(fs::exists(folder + "/uninstall.list"));

    // The list stayed, so the one who installed can still remove it all.
    const auto [removed, again] = Run(folder + "/Uninstall", Environment());
    EXPECT_EQ(removed, 0) << again;
    EXPECT_NE(again.find("VELM已卸载"), std::string::npos) << again;
    EXPECT_EQ(Names(folder), std::vector<std::string>{"data"});
}
