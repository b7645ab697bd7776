#pragma once

// A VELMServer of a benchmark's own: its program folder, settings and runtime folders under one root, run
// headless on a free loopback port, as the benchmarks that talk to a real service start it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct HeadlessService {
    pid_t pid = 0;
    int port = 0; // 0 when it did not start
};

// Where the service's database lies under the root.
inline std::filesystem::path ServiceDatabase(const std::filesystem::path& root) {
    return root / "server" / "data" / "TORVANData.db";
}

// Lays out the service's program folder under root/server from the built program folder (the program, its
// cipher library, its settings file and the empty database) and a private runtime folder beside it. Its
// settings go in root/config before it starts.
inline void LayOutService(const std::filesystem::path& programDir, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "server" / "data");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    for (const char* file : {"VELMServer", "libBrelCrypt.so", "VELM.ini"}) {
        fs::copy_file(programDir / file, root / "server" / file, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(programDir / "data" / "TORVANData.db", ServiceDatabase(root), fs::copy_options::overwrite_existing);
}

// Starts the service laid out under root, headless on a free loopback port, and waits for the line that
// names its port.
inline HeadlessService StartHeadlessService(const std::filesystem::path& root) {
    HeadlessService service;
    int out[2];
    if (::pipe(out) != 0) {
        return service;
    }
    std::vector<std::string> env = {"HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
                                    "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "PATH=/usr/bin:/bin"};
    std::vector<std::string> args = {
        (root / "server" / "VELMServer").string(), "--headless", "--address", "127.0.0.1", "--port", "0"};
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned = ::posix_spawn(&service.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (spawned && ::read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    ::close(out[0]);
    if (!spawned) {
        service.pid = 0;
        return service;
    }
    const std::size_t colon = line.rfind(':');
    service.port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    return service;
}

// Ends the service and waits for it.
inline void StopHeadlessService(const HeadlessService& service) {
    if (service.pid > 0) {
        ::kill(service.pid, SIGTERM);
        ::waitpid(service.pid, nullptr, 0);
    }
}

} // namespace bench
