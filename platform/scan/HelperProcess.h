#pragma once

#include "platform/scan/ScanProtocol.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

// One run of the helper program: started with one end of a socket pair as its standard input and output
// (a socket, so that writing to a helper that has died fails instead of raising SIGPIPE here), in a
// process group of its own (so that a reader process a backend forks ends with it), and always ended and
// waited for.
namespace scan {

class HelperProcess {
public:
    // How long the helper has to end by itself once its input is closed, and again after SIGTERM.
    static constexpr std::chrono::milliseconds kEndGrace{1000};

    enum class Receipt { Frame, Silent, Ended, Garbled };

    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // False with the reason when the program cannot be started.
    bool Start(const std::string& program, std::string& error);
    // False when the helper no longer reads (it has ended).
    bool Send(const std::vector<std::uint8_t>& frame);
    // The next frame; Silent when none came within the limit, Ended when the helper closed its output
    // (Garbled when that cut a frame short), Garbled for bytes that are no frame.
    Receipt Receive(Frame& frame, std::chrono::milliseconds limit);
    // Asks the helper to end now (SIGTERM to its group); safe from any thread. End still waits for it.
    void Terminate();
    // Closes its input, gives it the grace to end (not when it is known to hang), then SIGTERM, then
    // SIGKILL, and waits for it. Answers its wait status (-1 when it never ran).
    int End(bool hung = false);
    // The wait status once ended: whether it exited by itself, and how.
    int WaitStatus() const { return m_waitStatus; }
    // Whether it has not been waited for yet (it may have ended by itself, its last words still unread).
    bool Running() const;
    // Whether it still runs (one that ended by itself is waited for here).
    bool Alive();

private:
    bool WaitFor(std::chrono::milliseconds grace);
    void Signal(int signal);

    mutable std::mutex m_mutex; // guards the process id against a signal to an id already waited for
    int m_pid = -1;
    int m_socket = -1;
    int m_waitStatus = -1;
    FrameReader m_reader;
};

} // namespace scan
