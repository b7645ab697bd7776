#include "platform/scan/HelperProcess.h"

#include <algorithm>
#include <cstring>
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

// The receive buffer takes the small frames whole and the heads of page frames.
constexpr std::size_t kReceiveBuffer = 64 * 1024;
constexpr int kSocketBuffer = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kWaitStep{5};
constexpr std::chrono::milliseconds kLongestPoll{60000};

std::mutex g_senderMutex;
HelperProcess::SignalSender g_sender;

int SendSignal(int pid, int signal) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    return g_sender ? g_sender(pid, signal) : ::kill(pid, signal);
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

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

void HelperProcess::SetSignalSender(SignalSender sender) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    g_sender = std::move(sender);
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
    m_buffer.assign(kReceiveBuffer, 0);
    m_start = m_end = 0;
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

std::optional<HelperProcess::Receipt> HelperProcess::ReadSome(std::uint8_t* into, std::size_t room,
                                                              std::chrono::steady_clock::time_point deadline,
                                                              std::size_t& got) {
    got = 0;
    for (;;) {
        if (m_socket < 0) {
            return Receipt::Ended;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return Receipt::Silent;
        }
        pollfd wait{m_socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min(left, kLongestPoll).count()));
        if (ready < 0 && errno != EINTR) {
            return Receipt::Ended;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_socket, into, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Receipt::Ended;
        }
        got = static_cast<std::size_t>(n);
        return std::nullopt;
    }
}

HelperProcess::Receipt HelperProcess::Receive(Frame& frame, std::chrono::milliseconds limit,
                                              sys::ByteBuffer* pageBytes) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (m_buffer.empty()) {
        m_buffer.assign(kReceiveBuffer, 0);
    }
    for (;;) {
        const std::size_t held = m_end - m_start;
        const std::uint8_t* at = m_buffer.data() + m_start;
        std::size_t wanted = kFrameHeaderBytes;
        if (held > 0 && !IsMessageKind(at[0])) {
            return Receipt::Garbled;
        }
        if (held >= kFrameHeaderBytes) {
            const auto kind = static_cast<Message>(at[0]);
            const std::size_t length = Le32(at + 1);
            if (length > kMaxFrameBody) {
                return Receipt::Garbled;
            }
            if (kind == Message::Bytes && pageBytes != nullptr) {
                // The body goes where the page is kept: what the buffer holds of it, then the rest
                // read from the socket straight into place.
                const std::size_t old = pageBytes->size();
                pageBytes->resize(old + length);
                std::uint8_t* body = pageBytes->data() + old;
                const std::size_t taken = std::min(held - kFrameHeaderBytes, length);
                std::memcpy(body, at + kFrameHeaderBytes, taken);
                m_start += kFrameHeaderBytes + taken;
                for (std::size_t filled = taken; filled < length;) {
                    std::size_t got = 0;
                    if (const std::optional<Receipt> stop = ReadSome(body + filled, length - filled, deadline, got)) {
                        pageBytes->resize(old);
                        return *stop == Receipt::Ended ? Receipt::Garbled : *stop;
                    }
                    filled += got;
                }
                frame.kind = kind;
                frame.body.clear();
                return Receipt::Frame;
            }
            if (held >= kFrameHeaderBytes + length) {
                frame.kind = kind;
                frame.body.assign(at + kFrameHeaderBytes, at + kFrameHeaderBytes + length);
                m_start += kFrameHeaderBytes + length;
                return Receipt::Frame;
            }
            wanted = kFrameHeaderBytes + length;
        }
        // Room for the whole frame after what is held: the bytes held move to the front, and the buffer
        // grows only for a frame larger than it.
        if (m_start > 0 && (m_start == m_end || m_start + wanted > m_buffer.size())) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, held);
            m_start = 0;
            m_end = held;
        }
        if (wanted > m_buffer.size()) {
            m_buffer.resize(wanted);
        }
        std::size_t got = 0;
        if (const std::optional<Receipt> stop =
                ReadSome(m_buffer.data() + m_end, m_buffer.size() - m_end, deadline, got)) {
            return *stop == Receipt::Ended && m_end > m_start ? Receipt::Garbled : *stop;
        }
        m_end += got;
    }
}

void HelperProcess::Signal(int signal) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid > 0) {
        // The group, with whatever a backend started; the program itself when the group could not be made.
        if (SendSignal(-m_pid, signal) != 0) {
            SendSignal(m_pid, signal);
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
            if (!WaitFor(kKillGrace)) {
                // It ends when the system lets it: a thread of its own waits for that, so that it does not
                // stay a zombie, and nobody here waits any longer.
                std::lock_guard<std::mutex> lock(m_mutex);
                std::thread([pid = m_pid] { ::waitpid(pid, nullptr, 0); }).detach();
                m_pid = -1;
                m_waitStatus = -1;
            }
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
