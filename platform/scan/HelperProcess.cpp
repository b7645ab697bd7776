#include "platform/scan/HelperProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace scan {

namespace {

constexpr std::size_t kReadBytes = 1024 * 1024;
constexpr int kSocketBuffer = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kWaitStep{5};

// The spawn attributes: its own process group, the signals that end it at their defaults (the program
// may ignore or catch them) and none blocked (the calling thread may block some).
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&m_attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
            sigaddset(&defaults, signal);
        }
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setpgroup(&m_attributes, 0);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace

HelperProcess::~HelperProcess() {
    End();
}

bool HelperProcess::Start(const std::string& program, std::string& error) {
    End();
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = "无法启动扫描程序：" + program;
        return false;
    }
    // Room for a good part of a page, so that the helper reads on while this side copies (the system may
    // grant less).
    for (int end : ends) {
        ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
        ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const SpawnAttributes attributes;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, attributes.Get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        error = "无法启动扫描程序：" + program;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pid = pid;
    m_socket = ends[0];
    m_waitStatus = -1;
    m_reader = FrameReader{};
    return true;
}

bool HelperProcess::Send(const std::vector<std::uint8_t>& frame) {
    std::size_t sent = 0;
    while (m_socket >= 0 && sent < frame.size()) {
        const ssize_t n = ::send(m_socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return m_socket >= 0;
}

HelperProcess::Receipt HelperProcess::Receive(Frame& frame, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint8_t> chunk(kReadBytes);
    for (;;) {
        switch (m_reader.Next(frame)) {
        case FrameReader::Result::Frame:
            return Receipt::Frame;
        case FrameReader::Result::Bad:
            return Receipt::Garbled;
        case FrameReader::Result::NeedMore:
            break;
        }
        if (m_socket < 0) {
            return Receipt::Ended;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return Receipt::Silent;
        }
        pollfd wait{m_socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR) {
            return Receipt::Ended;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_socket, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return m_reader.MidFrame() ? Receipt::Garbled : Receipt::Ended;
        }
        m_reader.Feed(chunk.data(), static_cast<std::size_t>(n));
    }
}

void HelperProcess::Signal(int signal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid > 0) {
        // The group, with whatever a backend started; the program itself when the group could not be made.
        if (::kill(-m_pid, signal) != 0) {
            ::kill(m_pid, signal);
        }
    }
}

void HelperProcess::Terminate() {
    Signal(SIGTERM);
}

bool HelperProcess::WaitFor(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pid <= 0) {
                return true;
            }
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid || (done < 0 && errno == ECHILD)) {
                m_waitStatus = done == m_pid ? status : -1;
                m_pid = -1;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

int HelperProcess::End(bool hung) {
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_WR);
    }
    if (Running() && !(!hung && WaitFor(kEndGrace))) {
        Signal(SIGTERM);
        if (!WaitFor(kEndGrace)) {
            Signal(SIGKILL);
            WaitFor(std::chrono::hours(1));
        }
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    return m_waitStatus;
}

bool HelperProcess::Running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid > 0;
}

bool HelperProcess::Alive() {
    return !WaitFor(std::chrono::milliseconds(0));
}

} // namespace scan
