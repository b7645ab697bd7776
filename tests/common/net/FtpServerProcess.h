#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// Debian's pyftpdlib serving a private root folder on 127.0.0.1 at a free port (the fixture script
// prints it), with the user "velm" / "secret" and anonymous access; it logs every connection and
// command it receives.
class FtpServerTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder =
            std::filesystem::temp_directory_path() / ("velm_ftpd_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(Root());
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string script = std::string(VELM_FIXTURES_DIR) + "/ftp_server.py";
        const std::string root = Root();
        const std::string log = LogPath();
        const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), "velm", "secret", log.c_str(), nullptr};
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0) << "python3 missing";
        std::string line;
        pollfd entry{out[0], POLLIN, 0};
        char c = 0;
        while (::poll(&entry, 1, 10'000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        ASSERT_FALSE(line.empty()) << "the FTP server did not start (is python3-pyftpdlib installed?)";
        m_port = std::stoi(line);
    }
    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::filesystem::remove_all(m_folder);
    }

    std::string Root() const { return (m_folder / "root").string(); }
    std::string LogPath() const { return (m_folder / "commands.log").string(); }
    std::string Local(const std::string& name) const { return (m_folder / name).string(); }
    int Port() const { return m_port; }

    // The commands the server received, in order ("CONNECT" for each connection).
    std::vector<std::string> Commands() const {
        std::ifstream in(LogPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    int CountOf(const std::string& command) const {
        int count = 0;
        for (const std::string& line : Commands()) {
            count += line == command || line.rfind(command + " ", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};
