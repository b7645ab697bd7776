#include "platform/sys/files/HeldFolder.h"

#include "platform/sys/files/PrivateFolder.h"

#include "SysTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using HeldFolderTest = SysTest;

// How the program that holds a folder goes on once it has made it.
enum class Holder { Runs, Exits, IsKilled };

// A program of its own that makes a held folder under the root, with a file in it, then goes on as told.
class HoldingProcess {
public:
    HoldingProcess(const std::string& root, Holder holder) {
        int pipeFds[2] = {-1, -1};
        if (::pipe(pipeFds) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            sys::HeldFolder folder;
            const bool made = folder.Make(root, "held-");
            if (made) {
                std::ofstream(folder.Path() + "work.txt") << "work";
            }
            const std::string answer = made ? folder.Path() : std::string();
            [[maybe_unused]] const ssize_t sent = ::write(pipeFds[1], answer.c_str(), answer.size() + 1);
            ::close(pipeFds[1]);
            if (holder == Holder::IsKilled) {
                ::raise(SIGKILL);
            }
            if (holder == Holder::Runs) {
                ::pause();
            }
            ::_exit(0); // without letting go of anything itself: the system ends the lock
        }
        ::close(pipeFds[1]);
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\0') {
            m_folder += c;
        }
        ::close(pipeFds[0]);
        if (holder != Holder::Runs) {
            Collect();
        }
    }
    ~HoldingProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Collect();
        }
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    const std::string& Folder() const { return m_folder; }

private:
    void Collect() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_folder;
};

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A sweep removes the folder of a program that has ended, however it ended, and never one still held.
TEST_F(HeldFolderTest, ASweepRemovesOnlyFoldersWhoseProgramHasEnded) {
    struct Row {
        const char* name;
        Holder holder;
        bool swept;
    };
    const Row rows[] = {
        {"its program runs", Holder::Runs, false},
        {"its program ended", Holder::Exits, true},
        {"its program was killed", Holder::IsKilled, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string root = P(std::string("root-") + std::to_string(static_cast<int>(row.holder)) + "/");
        ASSERT_TRUE(sys::MakePrivateFolder(root));
        HoldingProcess holding(root, row.holder);
        const std::string folder = holding.Folder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.rfind(root + "held-", 0), 0u);
        EXPECT_EQ(Read(folder + "work.txt"), "work");

        EXPECT_EQ(sys::SweepHeldFolders(root, "held-"), row.swept ? 1 : 0);
        EXPECT_EQ(Exists(folder), !row.swept);
        EXPECT_EQ(Exists(folder.substr(0, folder.size() - 1) + ".lock"), !row.swept);
    }
}

// Only names of the sweep's own kind go; a folder of that kind without its lock has no holder.
TEST_F(HeldFolderTest, ASweepKeepsOtherNamesAndRemovesAFolderWithoutItsLock) {
    const std::string root = P("root/");
    ASSERT_TRUE(sys::MakePrivateFolder(root));
    Write("root/held-1-lockless/a.txt", "left");
    Write("root/other/a.txt", "kept");
    Write("root/other.lock", "");
    sys::HeldFolder mine;
    ASSERT_TRUE(mine.Make(root, "held-"));

    EXPECT_EQ(sys::SweepHeldFolders(root, "held-"), 1);
    EXPECT_FALSE(Exists(root + "held-1-lockless"));
    EXPECT_EQ(Read(root + "other/a.txt"), "kept");
    EXPECT_TRUE(Exists(root + "other.lock"));
    EXPECT_TRUE(sys::IsPrivateFolder(mine.Path()));

    const std::string path = mine.Path();
    mine.Remove();
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path.substr(0, path.size() - 1) + ".lock"));
    EXPECT_TRUE(mine.Path().empty());
}

} // namespace
