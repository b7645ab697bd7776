// VELMServer --install-service and --uninstall-service, the real program in a folder whose path holds a space
// and "%", for a user whose home is the test's own: the unit written for that folder passes systemd's own
// check, and what systemctl answers is told. systemctl is a stand-in on the path (the test never touches the
// machine's services): one that refuses, as without a user session, and one that accepts. Run as root, the
// program runs as the user nobody, as any user installs their own service.
#include "tests/server/ServerTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Ran {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ServiceInstallTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_folder = m_root / "opt" / "VELM 100% 数据";
        fs::create_directories(m_folder);
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "VELMServer", m_folder / "VELMServer");
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            m_user = nobody->pw_uid;
            m_group = nobody->pw_gid;
        }
        for (const char* folder : {"home", "config", "runtime", "bin"}) {
            fs::create_directories(m_root / folder);
            ASSERT_EQ(::chown((m_root / folder).c_str(), m_user, m_group), 0);
        }
        ::chmod((m_root / "runtime").c_str(), 0700);
    }

    // A systemctl that notes its words and answers as told.
    void StandInSystemctl(bool refuses) {
        const fs::path script = m_root / "bin" / "systemctl";
        std::ofstream(script, std::ios::trunc)
            << "#!/bin/sh\necho \"$*\" >> \"" << Said().string() << "\"\n"
            << (refuses ? "echo 'Failed to connect to bus: No medium found'\nexit 1\n" : "exit 0\n");
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::remove(Said());
    }
    fs::path Said() const { return m_root / "bin" / "systemctl.log"; }

    Ran Run(const QString& program, const QStringList& arguments, bool asTheUser) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString((m_root / "home").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_root / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_root / "runtime").string()));
        env.insert("PATH", QString::fromStdString((m_root / "bin").string()) + ":" + env.value("PATH"));
        env.remove("SUDO_UID");
        QProcess process;
        process.setProcessEnvironment(env);
        if (asTheUser && ::geteuid() == 0) {
            process.setChildProcessModifier([user = m_user, group = m_group] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
                    ::_exit(127);
                }
            });
        }
        process.start(program, arguments);
        Ran ran;
        if (!process.waitForFinished(60000 * kSanitizerSlower)) {
            process.kill();
            process.waitForFinished();
            return ran;
        }
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.out = process.readAllStandardOutput().toStdString();
        ran.err = process.readAllStandardError().toStdString();
        return ran;
    }
    Ran Service(const char* argument) const {
        return Run(QString::fromStdString((m_folder / "VELMServer").string()), {argument}, true);
    }
    fs::path Unit() const { return m_root / "config" / "systemd" / "user" / "velmserver.service"; }

    fs::path m_folder;
    uid_t m_user = ::geteuid();
    gid_t m_group = ::getegid();
};

TEST_F(ServiceInstallTest, TheUnitForAFolderWithASpaceAndAPercentSignPassesSystemdsCheckAndIsTakenOffAgain) {
    struct Row {
        const char* name;
        bool refuses;
        int installed;    // the exit code of --install-service
        std::string told; // how its words begin
        std::string said; // what systemctl was asked
    } rows[] = {
        {"systemctl refuses", true, 1,
         "the unit " + Unit().string() +
             " is written, but it is not started: "
             "systemctl --user daemon-reload：Failed to connect to bus: No medium found",
         "--user daemon-reload\n"},
        {"systemctl accepts", false, 0, "the data service is installed as " + Unit().string(),
         "--user daemon-reload\n--user enable --now velmserver.service\n"},
    };
    for (const Row& row : rows) {
        StandInSystemctl(row.refuses);
        const Ran installed = Service("--install-service");
        EXPECT_EQ(installed.exitCode, row.installed) << row.name << "\n" << installed.err;
        EXPECT_EQ((row.installed == 0 ? installed.out : installed.err).rfind(row.told, 0), 0u)
            << row.name << "\n"
            << installed.out << installed.err;
        EXPECT_EQ(ReadFile(Said()), row.said) << row.name;
        // Written all the same, for the folder as it is, and systemd's own check takes it.
        const std::string unit = ReadFile(Unit());
        EXPECT_NE(unit.find("\nWorkingDirectory=" + m_root.string() + "/opt/VELM 100%% 数据\n"), std::string::npos)
            << unit;
        const Ran verified =
            Run("systemd-analyze", {"--user", "verify", QString::fromStdString(Unit().string())}, false);
        EXPECT_EQ(verified.exitCode, 0) << row.name << "\n" << verified.out << verified.err << unit;

        StandInSystemctl(row.refuses);
        const Ran removed = Service("--uninstall-service");
        EXPECT_EQ(removed.exitCode, row.refuses ? 1 : 0) << row.name << "\n" << removed.out << removed.err;
        EXPECT_EQ(ReadFile(Said()), "--user disable --now velmserver.service\n") << row.name;
        EXPECT_FALSE(fs::exists(Unit())) << row.name;
    }
    // Nothing of a unit once it is gone, and a unit of another folder is left alone.
    StandInSystemctl(false);
    EXPECT_EQ(Service("--uninstall-service").exitCode, 0);
    std::ofstream(Unit()) << "[Service]\nExecStart=\"/opt/other/VELMServer\" --headless\n";
    EXPECT_EQ(Service("--uninstall-service").exitCode, 1);
    EXPECT_TRUE(fs::exists(Unit()));
    EXPECT_FALSE(fs::exists(Said()));
}

} // namespace
