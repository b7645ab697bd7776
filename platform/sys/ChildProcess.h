#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A program started by this one and always ended and waited for: in a process group of its own (so that
// whatever it starts ends with it), connected by a socket pair or an output pipe, and ended by closing its
// input, then SIGTERM, then SIGKILL, each with a bounded wait. A process the system cannot end even with
// SIGKILL (stuck in a device driver) is left to a thread that collects it whenever it ends, and the caller
// goes on.
namespace sys {

enum class ChildChannel {
    Inherit, // this program's own standard input and output
    Socket,  // one end of a socket pair as its standard input and output (writing to a child that has died
             // fails instead of raising SIGPIPE here)
    Output,  // its standard output and error into one pipe; its input is empty
};

struct ChildOptions {
    ChildChannel channel = ChildChannel::Inherit;
    bool ownGroup = true;        // signals go to its process group
    bool searchPath = false;     // a bare program name is looked up in PATH
    bool lowestPriority = false; // it runs at the idlest priority (nice 19)
    int socketBuffer = 0;        // the socket pair's buffers in bytes each way; 0 leaves the system's
};

class ChildProcess {
public:
    // How long it has to end by itself once its input is closed, and again after SIGTERM.
    static constexpr std::chrono::milliseconds kEndGrace{1000};
    // How long SIGKILL is given before a thread of its own is left to collect it.
    static constexpr std::chrono::milliseconds kKillGrace{3000};
    // Sends a signal to a process group or a process, as kill(2) does; tests put in one that keeps the
    // child from ending. Empty restores kill(2).
    using SignalSender = std::function<int(int pid, int signal)>;
    static void SetSignalSender(SignalSender sender);

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with the arguments (a child still running is ended first); false when it cannot be
    // started.
    [[nodiscard]] bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // This side of the socket pair or the read end of the output pipe; -1 without one or once ended.
    int Channel() const { return m_channel; }
    // Its process id while it has not been waited for, else -1.
    int Pid() const;

    // Sends the signal to its group (to the process itself when it has no group); safe from any thread.
    void Signal(int signal);
    // A wait that lasts until the child ends, for a child the caller waits for as a part of its own work.
    static constexpr std::chrono::milliseconds kNoLimit = std::chrono::milliseconds::max();

    // Waits up to the time for it to end; true once it has ended and was waited for.
    bool WaitFor(std::chrono::milliseconds limit);
    // Runs it to its end or until the limit, keeping up to maxOutput bytes of what the output pipe brings
    // (the rest is read and dropped, so that a talkative child never blocks). False at the limit: it is
    // then ended as one that hangs.
    bool RunToEnd(std::chrono::milliseconds limit, std::string* output = nullptr, std::size_t maxOutput = 64 * 1024);
    // Closes its input, gives it the grace to end (not when it is known to hang), then SIGTERM, then
    // SIGKILL, and waits for it, each wait bounded. Answers its wait status (-1 when it never ran or could
    // not be collected in time).
    int End(bool hung = false);
    // Leaves it running on its own: it is collected in the background when it ends.
    void Release();

    // Whether it has not been waited for yet (it may have ended by itself).
    bool Running() const;
    // Whether it still runs (one that ended by itself is waited for here).
    bool Alive() { return !WaitFor(std::chrono::milliseconds(0)); }
    // The wait status once ended.
    int WaitStatus() const { return m_waitStatus; }

private:
    bool Reap();
    void CloseChannel();
    void Detach();

    mutable std::mutex m_mutex; // guards the process id against a signal to an id already waited for
    int m_pid = -1;
    int m_pidFd = -1; // becomes readable when the process ends; -1 where the system has none
    bool m_ownGroup = false;
    int m_channel = -1;
    ChildChannel m_channelKind = ChildChannel::Inherit;
    int m_waitStatus = -1;
};

// The exit code of a wait status, -1 when the process did not exit by itself.
int ExitCodeOf(int waitStatus);

} // namespace sys
