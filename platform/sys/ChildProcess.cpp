/*
 * Starts a program with posix_spawn and sees it through to its end. Start stores the process id, a
 * descriptor that reports its end and this side's channel; WaitFor and RunToEnd then loop over
 * Reap, which collects the wait status and forgets the id, and sleep between tries. End uses
 * WaitFor and Signal to press harder step by step, and both Start and the destructor go through
 * it, so one object holds at most one child. Signal and Reap share m_mutex, so that an id is not
 * signalled after it was collected.
 */
#include "platform/sys/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace sys {
namespace {

constexpr int kLowestPriority = 19;
// Where the system cannot tell the end of a process through a descriptor, the wait looks this often.
constexpr std::chrono::milliseconds kWaitStep{5};
// One poll never sleeps longer than this, so that a far deadline cannot overflow its argument.
constexpr std::chrono::milliseconds kLongestPoll{60000};

std::mutex g_senderMutex;
ChildProcess::SignalSender g_sender;

// The lock is held while the sender runs, so a sender must not call SetSignalSender itself.
int SendSignal(int pid, int signal) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    return g_sender ? g_sender(pid, signal) : ::kill(pid, signal);
}

// -1, from old headers or a refusing kernel, makes the waits look every kWaitStep instead. The
// kernel marks the descriptor close-on-exec, so later children do not inherit it.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Stops at the clock's last moment instead of overflowing: kNoLimit is about 9.2e18 ms, while a
// 64-bit clock counting nanoseconds ends near 9.2e12 ms.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds limit) {
    const auto now = std::chrono::steady_clock::now();
    return limit >= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() -
                                                                          now)
               ? std::chrono::steady_clock::time_point::max()
               : now + limit;
}

// Rounds up, so that 0.3 ms left sleeps 1 ms instead of spinning on polls of 0 until the deadline.
// A passed deadline gives 0, and a far one gives the cap.
int PollTimeout(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds cap) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), cap).count());
}

// The spawn attributes: a process group of its own when asked, the signals that end it at their defaults
// (the program may ignore or catch them) and none blocked (the calling thread may block some).
class SpawnAttributes {
public:
    explicit SpawnAttributes(bool ownGroup) {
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
        // The setters only store their values; posix_spawn applies those whose flag is set.
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownGroup) {
            // Group 0 stands for the child's own id, which is why Signal can reach the group as
            // -m_pid.
            posix_spawnattr_setpgroup(&m_attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&m_attributes, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Skips ends that are -1, so it also fits a child without a channel or a pair with one end already
// closed.
void CloseBoth(int ends[2]) {
    for (int i = 0; i < 2; ++i) {
        if (ends[i] >= 0) {
            ::close(ends[i]);
            ends[i] = -1;
        }
    }
}

} // namespace

void ChildProcess::SetSignalSender(SignalSender sender) {
    std::lock_guard<std::mutex> lock(g_senderMutex);
    g_sender = std::move(sender);
}

// A stubborn child can hold this for about five seconds: 1000 ms after its input closes, 1000 ms
// after SIGTERM and 3000 ms after SIGKILL.
ChildProcess::~ChildProcess() {
    End();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
    End();
    // End leaves the previous child's status here; a failed start must not report it.
    m_waitStatus = -1;
    if (argv.empty() || argv.front().empty()) {
        return false;
    }
    // ends[0] stays here, ends[1] goes to the child.
    int ends[2] = {-1, -1};
    FileActions actions;
    if (options.channel == ChildChannel::Socket) {
        // Close-on-exec keeps both ends out of every other child, where a stray copy would hold
        // the connection open. The dup2 copies made below lose the mark, so the child keeps just
        // those.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return false;
        }
        if (options.socketBuffer > 0) {
            for (int end : ends) {
                ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &options.socketBuffer, sizeof options.socketBuffer);
                ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &options.socketBuffer, sizeof options.socketBuffer);
            }
        }
        posix_spawn_file_actions_adddup2(actions.Get(), ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(actions.Get(), ends[1], STDOUT_FILENO);
    } else if (options.channel == ChildChannel::Output) {
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(actions.Get(), ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions.Get(), ends[1], STDERR_FILENO);
    }
    const SpawnAttributes attributes(options.ownGroup);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so 0 alone means success.
    const int failed = options.searchPath
                           ? ::posix_spawnp(&pid, args.front(), actions.Get(), attributes.Get(), args.data(), environ)
                           : ::posix_spawn(&pid, args.front(), actions.Get(), attributes.Get(), args.data(), environ);
    // This copy has to go, on success and failure alike: while it is open, reading ends[0] would
    // never reach the end of the child's output.
    if (ends[1] >= 0) {
        ::close(ends[1]);
        ends[1] = -1;
    }
    if (failed != 0) {
        CloseBoth(ends);
        return false;
    }
    if (options.lowestPriority) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kLowestPriority);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pid = pid;
    m_pidFd = OpenPidFd(pid);
    m_ownGroup = options.ownGroup;
    m_channel = ends[0];
    m_channelKind = options.channel;
    return true;
}

int ChildProcess::Pid() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid;
}

// Takes m_mutex through Pid, so it must not be called with that lock held.
bool ChildProcess::Running() const {
    return Pid() > 0;
}

void ChildProcess::Signal(int signal) {
    // Held across the kill, so that Reap cannot collect the child in between and free its id for
    // another process.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid <= 0) {
        return;
    }
    // The group, with whatever the child started; the child itself when the group could not be made.
    if (!m_ownGroup || SendSignal(-m_pid, signal) != 0) {
        SendSignal(m_pid, signal);
    }
}

// True also when there is no child.
bool ChildProcess::Reap() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid <= 0) {
        return true;
    }
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means there is nothing left to collect, so the
    // child counts as ended, with the unknown status -1.
    if (done != m_pid && !(done < 0 && errno == ECHILD)) {
        return false;
    }
    m_waitStatus = done == m_pid ? status : -1;
    m_pid = -1;
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
    return true;
}

bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto deadline = DeadlineAfter(limit);
    for (;;) {
        // Tried before the deadline is looked at, so a limit of 0 is one try without sleeping, as
        // Alive needs. The result of the poll below does not matter, since each round asks again
        // here.
        if (Reap()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (m_pidFd >= 0) {
            pollfd end{m_pidFd, POLLIN, 0};
            ::poll(&end, 1, PollTimeout(deadline, kLongestPoll));
        } else {
            // A limit of 2 ms sleeps 2 ms, not the whole step of 5.
            std::this_thread::sleep_for(std::min(kWaitStep, limit));
        }
    }
}

bool ChildProcess::RunToEnd(std::chrono::milliseconds limit, std::string* output, std::size_t maxOutput) {
    const auto deadline = DeadlineAfter(limit);
    bool channelOpen = m_channel >= 0;
    char buffer[4096];
    // Reads what the channel holds now (its end or nothing more closes it for this run); true while it
    // may bring more.
    const auto readChannel = [&](int timeout) {
        pollfd ready{m_channel, POLLIN, 0};
        // Polling first keeps the read from blocking on a pipe that is open but empty.
        if (::poll(&ready, 1, timeout) <= 0) {
            return false;
        }
        const ssize_t n = ::read(m_channel, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            return true;
        }
        // End of file or an error takes the channel out of the outer poll, which would otherwise
        // return at once every round and spin.
        if (n <= 0) {
            channelOpen = false;
            return false;
        }
        // Text already in output counts towards the maximum: with 65000 bytes held and a maximum
        // of 65536, a read of 4096 adds 536 and drops the rest.
        if (output != nullptr && output->size() < maxOutput) {
            output->append(buffer, std::min(static_cast<std::size_t>(n), maxOutput - output->size()));
        }
        return true;
    };
    for (;;) {
        if (Reap()) {
            // What it wrote before its end; a process it left behind may hold the pipe open, so only what
            // is there now.
            while (channelOpen && readChannel(0)) {
            }
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            End(true);
            return false;
        }
        pollfd waits[2];
        nfds_t count = 0;
        // The channel must go in first: the check after the poll takes waits[0] for it whenever
        // channelOpen is true.
        if (channelOpen) {
            waits[count++] = {m_channel, POLLIN, 0};
        }
        if (m_pidFd >= 0) {
            waits[count++] = {m_pidFd, POLLIN, 0};
        }
        // Without a process descriptor nothing in the poll reports the child's end, so it wakes
        // every 5 ms for Reap to look.
        const int timeout = PollTimeout(deadline, m_pidFd >= 0 ? kLongestPoll : kWaitStep);
        // Any event counts, not just POLLIN: a hang-up has to be read too, to find the end of
        // file.
        if (::poll(waits, count, timeout) > 0 && channelOpen && waits[0].revents != 0) {
            readChannel(0);
        }
    }
}

void ChildProcess::CloseChannel() {
    if (m_channel >= 0) {
        ::close(m_channel);
        m_channel = -1;
    }
}

void ChildProcess::Detach() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pid > 0) {
        // The id is captured by value, so the thread does not depend on this object, which may be
        // gone before the child ends.
        std::thread([pid = m_pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    m_pid = -1;
    m_waitStatus = -1;
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
}

int ChildProcess::End(bool hung) {
    // Closes only the sending direction: the child reads end of file on its input but can still
    // write its last answer.
    if (m_channel >= 0 && m_channelKind == ChildChannel::Socket) {
        ::shutdown(m_channel, SHUT_WR);
    }
    if (Running() && (hung || !WaitFor(kEndGrace))) {
        Signal(SIGTERM);
        if (!WaitFor(kEndGrace)) {
            Signal(SIGKILL);
            if (!WaitFor(kKillGrace)) {
                // It ends when the system lets it: a thread of its own collects it then, so that it does not
                // stay a zombie, and nobody here waits any longer.
                Detach();
            }
        }
    }
    CloseChannel();
    return m_waitStatus;
}

// A child that goes on writing to the channel afterwards finds it broken.
void ChildProcess::Release() {
    Detach();
    CloseChannel();
}

// On Linux exit(3) gives status 768 and so 3, while death by SIGKILL gives status 9 and so -1. The
// first test keeps the -1 of an unknown status away from the macros.
int ExitCodeOf(int waitStatus) {
    return waitStatus >= 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

} // namespace sys
