// The updater replaces the main program with a signed, newer build and starts it; anything else changes
// nothing. Run as the real program in a program folder of the test's own, on stamped stand-ins.
#include "net/update/UpdateImage.h"
#include "tests/KilledWriter.h"
#include "updater/UpdateInstaller.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this. It is passed on to the sleep process below,
// whereas RunNivark puts together an environment of its own.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using update::Bytes;

// A file that is absent or cannot be opened gives empty bytes and no error, so a comparison with
// expected content fails instead of throwing.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes, fs::perms perms = fs::perms::owner_all) {
    // The stream is a temporary that is closed at the end of this statement, so the content is
    // complete before the permissions are set. The default permissions let the owner run the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fs::permissions(path, perms);
}

std::string ReadText(const fs::path& path) {
    const Bytes bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test a program folder with the real updater and a stub as the installed program, plus
// a fresh key pair. The public key goes into the settings the updater reads and the private one
// signs what is staged, so an image from Signed is accepted as far as its signature goes.
class NivarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("velm_nivark_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "program" / "Temp");
        fs::create_directories(m_root / "config" / "VELM");
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "Nivark", Folder() / "Nivark");
        fs::copy_file(VELM_STUB_INSTALLED, Folder() / "VELM");
        // Kept so that later checks can compare the program byte for byte with the one installed
        // at the start.
        m_installed = ReadAll(Folder() / "VELM");
        m_pair = update::GenerateKeyPair().value();
        std::ofstream(m_root / "config" / "VELM" / "VELM.conf")
            << "[Settings]\nUpdatePublicKey=" << update::ToHex(m_pair.publicKey) << "\n";
    }
    void TearDown() override {
        std::error_code ec;
        // Write permission is given back first, because files cannot be deleted from a folder
        // without it. Errors go into ec, so cleaning up does not throw.
        fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
    }

    fs::path Folder() const { return m_root / "program"; }
    // Lists the folder itself without descending into Temp. Comparing the whole set also catches
    // leftover files whose names a test could not foresee.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Lies outside the program folder, so it does not show up in Names. The stub learns the path
    // from VELM_STUB_MARKER.
    fs::path Marker() const { return m_root / "started"; }

    Bytes Signed(const char* stub) const { return update::SignImage(ReadAll(stub), m_pair.privateKey).value(); }
    void Stage(const Bytes& image) const { WriteAll(Folder() / "Temp" / "VELM", image); }

    // Runs the copied updater; its exit code, its messages in m_messages.
    int RunNivark(const std::vector<std::string>& arguments) {
        // The complete environment of the updater: nothing is inherited, so the settings and home
        // folder of whoever runs the tests stay out of it.
        std::vector<std::string> env = {"HOME=" + (m_root / "home").string(),
                                        "XDG_CONFIG_HOME=" + (m_root / "config").string(), "VELM_UNATTENDED=1",
                                        "VELM_STUB_MARKER=" + Marker().string(), "PATH=/usr/bin:/bin"};
        std::vector<std::string> argv = {(Folder() / "Nivark").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> a;
        std::vector<char*> e;
        // The pointers refer to the strings' own storage, so they are taken only after argv is
        // complete; a later insertion could move the strings and leave the pointers dangling.
        for (std::string& s : argv) {
            a.push_back(s.data());
        }
        for (std::string& s : env) {
            e.push_back(s.data());
        }
        a.push_back(nullptr);
        e.push_back(nullptr);
        const std::string messages = (m_root / "messages.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends standard error to a file that is emptied for each run, so m_messages holds the
        // text of the latest run alone.
        posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        m_messages = ReadText(messages);
        // A process ended by a signal gives -1, as does one that could not be started; neither can
        // be mistaken for an exit code, which lies between 0 and 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The updater may exit before the program it started has written its marker, so this looks up
    // to 50 times, 100 ms apart, about 5 seconds in all.
    bool WaitForMarker() const {
        for (int i = 0; i < 50 && !fs::exists(Marker()); ++i) {
            std::this_thread::sleep_for(100ms);
        }
        return fs::exists(Marker());
    }

    fs::path m_root;
    update::KeyPair m_pair;
    Bytes m_installed;
    std::string m_messages;
};

TEST_F(NivarkTest, ASignedNewerBuildReplacesTheProgramAndRuns) {
    const Bytes image = Signed(VELM_STUB_NEWER);
    Stage(image);
    // The old program's process has ended already: a pid that is no longer there.
    EXPECT_EQ(RunNivark({"VELM", "999999"}), 0) << m_messages;
    // The installed file has to equal the staged image including its signature, and the replaced
    // program has to survive unchanged as VELM.previous.
    EXPECT_EQ(ReadAll(Folder() / "VELM"), image);
    EXPECT_EQ(ReadAll(Folder() / "VELM.previous"), m_installed);
    EXPECT_FALSE(fs::exists(Folder() / "Temp" / "VELM"));
    EXPECT_EQ(Names(), (std::set<std::string>{"Nivark", "Temp", "VELM", "VELM.previous"}));
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(ReadText(Marker()), "4.8.0.0");
}

// A disk that takes only the first few KiB of any file the processes started meanwhile write: a limit of the
// file size, which binds root as well (a folder's permissions do not), reported as a failed write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends a process that exceeds the limit. When it is ignored, the write
        // fails with an error instead, and started processes inherit both the limit and the
        // ignored signal.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again in the destructor.
        const rlimit limit{bytes, m_before.rlim_max};
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool IsSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

TEST_F(NivarkTest, AnythingButThatChangesNothing) {
    Bytes flipped = Signed(VELM_STUB_NEWER);
    // A single changed bit in the middle is enough to make the signature invalid.
    flipped[flipped.size() / 2] ^= 0x01;
    constexpr rlim_t kDiskTakes = 4096;
    // Makes sure the limit really bites: with 4096 bytes allowed, an image of more than 8192
    // cannot be written.
    ASSERT_GT(flipped.size(), 2 * kDiskTakes);
    struct Case {
        const char* name;
        Bytes staged;
        bool diskFull;
        const char* message;
    } cases[] = {
        {"a flipped byte", flipped, false, "升级文件签名无效，已拒绝升级！"},
        {"a signed older build", Signed(VELM_STUB_OLDER), false, "升级文件的版本不比当前版本新，已拒绝升级！"},
        {"a disk that refuses the new program", Signed(VELM_STUB_NEWER), true, "软件更新失败！"},
    };
    for (const Case& c : cases) {
        // Staged before the limit is set, which would otherwise cut off this write as well.
        Stage(c.staged);
        {
            // Filled only for the case that needs it and destroyed at the end of the block, so the
            // test's own file work afterwards is not limited.
            std::optional<FileSizeLimit> limit;
            if (c.diskFull) {
                limit.emplace(kDiskTakes);
                ASSERT_TRUE(limit->IsSet());
            }
            EXPECT_EQ(RunNivark({"VELM"}), 1) << c.name;
        }
        EXPECT_NE(m_messages.find(c.message), std::string::npos) << c.name << ": " << m_messages;
        EXPECT_EQ(ReadAll(Folder() / "VELM"), m_installed) << c.name;
        EXPECT_FALSE(fs::exists(Folder() / "VELM.previous")) << c.name;
        EXPECT_FALSE(fs::exists(Marker())) << c.name;
        // Nothing of the new program is left beside the old one.
        EXPECT_EQ(Names(), (std::set<std::string>{"Nivark", "Temp", "VELM"})) << c.name;
    }
    // With nothing staged, only the arguments are left to judge. A name with a path in it is
    // refused just like no name at all, with the same exit code and message.
    fs::remove(Folder() / "Temp" / "VELM");
    EXPECT_EQ(RunNivark({}), 1);
    EXPECT_NE(m_messages.find("软件不能独立运行！"), std::string::npos) << m_messages;
    EXPECT_EQ(RunNivark({"../VELM"}), 1);
    EXPECT_NE(m_messages.find("软件不能独立运行！"), std::string::npos) << m_messages;
}

TEST_F(NivarkTest, AStartRemovesThePartialFileOfAKilledWriter) {
    const std::string partial =
        LeaveAKilledWriter((Folder() / "VELM").string(), "a partial program", (m_root / "home" / ".cache").string());
    ASSERT_TRUE(fs::exists(partial));
    // The run without arguments still fails with 1, so the cleaning does not depend on an update
    // being carried out.
    EXPECT_EQ(RunNivark({}), 1);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(ReadAll(Folder() / "VELM"), m_installed);
}

TEST_F(NivarkTest, AProgramThatDoesNotEndOrANewOneThatCannotStartLeavesTheOldOne) {
    // Calls the installer directly instead of starting the updater, so the waiting time can be cut
    // to 300 ms and the result itself can be checked.
    updater::InstallRequest request;
    request.strFolder = Folder().string() + "/";
    request.strPublicKey = update::ToHex(m_pair.publicKey);
    request.waitForExit = 300ms;
    Stage(Signed(VELM_STUB_NEWER));

    pid_t sleeper = 0;
    char sleepArg0[] = "sleep";
    char sleepArg1[] = "30";
    char* sleepArgv[] = {sleepArg0, sleepArg1, nullptr};
    // Sleeps for 30 seconds, far beyond the 300 ms the installer waits, so the process is certain
    // to be running still when the wait ends.
    ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, sleepArgv, environ), 0);
    request.pid = sleeper;
    EXPECT_EQ(updater::Install(request).result, updater::Result::StillRunning);
    kill(sleeper, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie.
    waitpid(sleeper, nullptr, 0);
    EXPECT_EQ(ReadAll(Folder() / "VELM"), m_installed);
    // Giving up on a running program keeps the staged file in place as well as the installed one.
    EXPECT_TRUE(fs::exists(Folder() / "Temp" / "VELM"));

    // A stamped, signed file that is no program: the old one comes back.
    request.pid = 0;
    Bytes notAProgram = ReadAll(VELM_STUB_NEWER);
    // Zeroing the first 64 bytes wipes out the executable header, so the system refuses to start
    // the file. It is done before signing, so the signature matches and the failure comes at the
    // start of the program, after the replacement.
    std::fill(notAProgram.begin(), notAProgram.begin() + 64, 0);
    Stage(update::SignImage(notAProgram, m_pair.privateKey).value());
    const updater::Outcome outcome = updater::Install(request);
    EXPECT_EQ(outcome.result, updater::Result::RolledBack);
    EXPECT_EQ(outcome.strMessage, "软件更新失败！");
    EXPECT_EQ(ReadAll(Folder() / "VELM"), m_installed);
}

} // namespace
