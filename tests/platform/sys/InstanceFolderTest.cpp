#include "platform/sys/InstanceFolder.h"

#include "platform/sys/files/PrivateFolder.h"

#include "SysTestSupport.h"

#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>

namespace {

bool IsLockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Another running program as the folder sees it: its lock, held by a process of its own, and its folder.
class OtherInstance {
public:
    explicit OtherInstance(const std::string& stem) : m_stem(stem) {
        std::filesystem::create_directories(stem);
        // One process that holds the lock for as long as it lives, as a program holds its own.
        m_holder.start("sh",
                       {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 60", QString::fromStdString(stem + ".lock")});
        m_holder.waitForStarted(10000);
        for (int i = 0; i < 500 && !IsLockHeld(stem + ".lock"); ++i) {
            QThread::msleep(10);
        }
    }
    ~OtherInstance() { End(); }
    // The program is killed: its lock is let go, its folder stays behind.
    void End() {
        if (m_holder.state() != QProcess::NotRunning) {
            m_holder.kill();
            m_holder.waitForFinished(10000);
        }
        // The shell's `flock` child shares the lock and may still be on its way out when the shell is killed.
        for (int i = 0; i < 500 && IsLockHeld(m_stem + ".lock"); ++i) {
            QThread::msleep(10);
        }
    }
    bool Runs() const { return IsLockHeld(m_stem + ".lock"); }

private:
    std::string m_stem;
    QProcess m_holder;
};

class InstanceFolderTest : public SysTest {
protected:
    void SetUp() override {
        SysTest::SetUp();
        EnsureGuiApp();
        m_runtime.emplace("XDG_RUNTIME_DIR", m_root.string());
        m_base = sys::TempFolderPath("VELM");
        ASSERT_TRUE(sys::MakePrivateFolder(m_base));
    }
    void TearDown() override {
        sys::ReleaseInstanceFolder("VELM");
        m_runtime.reset();
        SysTest::TearDown();
    }

    std::optional<ScopedEnv> m_runtime;
    std::string m_base;
};

} // namespace

TEST_F(InstanceFolderTest, EachProgramWorksInAFolderOfItsOwnBesideTheNamedFolder) {
    const std::string folder = sys::InstanceFolder("VELM");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(m_base, 0), 0u);
    EXPECT_NE(folder, m_base);
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(sys::IsPrivateFolder(folder));
    EXPECT_EQ(sys::InstanceFolder("VELM"), folder) << "one folder for the life of the program";

    // Removed from under the program, it is made again.
    std::filesystem::remove_all(folder);
    const std::string again = sys::InstanceFolder("VELM");
    EXPECT_TRUE(sys::IsPrivateFolder(again));

    sys::ReleaseInstanceFolder("VELM");
    EXPECT_FALSE(std::filesystem::exists(again));
    EXPECT_NE(sys::InstanceFolder("VELM"), again) << "a fresh folder after the release";
}

TEST_F(InstanceFolderTest, TheFolderOfAKilledProgramGoesAndThatOfALiveOneStays) {
    OtherInstance live(m_base + "instance-1-live");
    Write("VELM/instance-1-live/编辑中.doc", "a document open in the office program");
    OtherInstance killed(m_base + "instance-2-killed");
    // A deciphered offline archive, read-only, and a sub-folder of the viewer's working copy.
    const std::string copy = Write("VELM/instance-2-killed/ABC.vdq", "plain database");
    ::chmod(copy.c_str(), 0400);
    Write("VELM/instance-2-killed/office-1/word.doc", "copy");
    // A folder without its lock has no program.
    Write("VELM/instance-3-orphan/x.jpg", "x");
    ASSERT_TRUE(live.Runs());
    ASSERT_TRUE(killed.Runs());
    killed.End();

    const std::string mine = sys::InstanceFolder("VELM");
    ASSERT_FALSE(mine.empty());
    EXPECT_TRUE(std::filesystem::exists(P("VELM/instance-1-live/编辑中.doc")));
    EXPECT_FALSE(std::filesystem::exists(P("VELM/instance-2-killed")));
    EXPECT_FALSE(std::filesystem::exists(P("VELM/instance-2-killed.lock")));
    EXPECT_FALSE(std::filesystem::exists(P("VELM/instance-3-orphan")));

    // The other program's own sweep leaves this one's folder and files alone.
    std::ofstream(mine + "mine.vrx") << "document";
    EXPECT_EQ(sys::RemoveStaleInstanceFolders("VELM"), 0);
    EXPECT_TRUE(std::filesystem::exists(mine + "mine.vrx"));
    EXPECT_TRUE(std::filesystem::exists(P("VELM/instance-1-live/编辑中.doc")));

    live.End();
    EXPECT_EQ(sys::RemoveStaleInstanceFolders("VELM"), 1);
    EXPECT_FALSE(std::filesystem::exists(P("VELM/instance-1-live")));
}

TEST_F(InstanceFolderTest, WorkingFilesOfTheEarlierLayoutGoAndTheRestStays) {
    // Earlier programs left their working files, deciphered offline archives included, directly here.
    const std::string offline = Write("VELM/0F8C2A66-1B2C-4D5E-8F90-A1B2C3D4E5F6.vdq", "plain database");
    ::chmod(offline.c_str(), 0400);
    Write("VELM/1F8C2A66-1B2C-4D5E-8F90-A1B2C3D4E5F6.jpg", "picture");
    // The single-instance lock, the office program's profile and other names are not working files.
    Write("VELM/{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock", "1");
    Write("VELM/office-profile/user/registrymodifications.xcu", "<x/>");
    Write("VELM/0f8c2a66-1b2c-4d5e-8f90-a1b2c3d4e5f6.txt", "lower case: not ours");

    ASSERT_FALSE(sys::InstanceFolder("VELM").empty());
    EXPECT_FALSE(std::filesystem::exists(offline));
    EXPECT_FALSE(std::filesystem::exists(P("VELM/1F8C2A66-1B2C-4D5E-8F90-A1B2C3D4E5F6.jpg")));
    EXPECT_TRUE(std::filesystem::exists(P("VELM/{84FC2723-41CC-4a53-98CE-AD63E7724983}.lock")));
    EXPECT_TRUE(std::filesystem::exists(P("VELM/office-profile/user/registrymodifications.xcu")));
    EXPECT_TRUE(std::filesystem::exists(P("VELM/0f8c2a66-1b2c-4d5e-8f90-a1b2c3d4e5f6.txt")));
}

TEST_F(InstanceFolderTest, NoFolderWhereNoPrivateFolderCanBeMade) {
    std::filesystem::remove_all(m_base);
    std::filesystem::create_directories(P("elsewhere"));
    std::filesystem::create_directory_symlink(P("elsewhere"), P("VELM"));
    EXPECT_EQ(sys::InstanceFolder("VELM"), "");
    EXPECT_TRUE(std::filesystem::is_empty(P("elsewhere")));
}
