#pragma once

#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/sys/ChildProcess.h"
#include "platform/sys/DefaultInitAllocator.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// One run of the helper program: a child process with a socket pair as its standard input and output, in
// a process group of its own (so that a reader process a backend forks ends with it), and always ended and
// waited for.
namespace scan {

class HelperProcess {
public:
    // Sends a signal to a process group or a process, as kill(2) does; tests put in one that keeps the
    // helper from ending.
    using SignalSender = sys::ChildProcess::SignalSender;
    static void SetSignalSender(SignalSender sender) { sys::ChildProcess::SetSignalSender(std::move(sender)); }

    enum class Receipt { Frame, Silent, Ended, Garbled };

    HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // False with the reason when the program cannot be started.
    bool Start(const std::string& program, std::string& error);
    // False when the helper no longer reads (it has ended).
    bool Send(const std::vector<std::uint8_t>& frame);
    // The next frame; Silent when none came within the limit, Ended when the helper closed its output
    // (Garbled when that cut a frame short), Garbled for bytes that are no frame. With pageBytes, the body
    // of a frame of page bytes is read straight onto its end and frame.body stays empty.
    // The answers owed to calls that did not wait for them (OweAnswer) come first, each a status of its call, and
    // are taken here before the frame asked for (Garbled when one is not).
    Receipt Receive(Frame& frame, std::chrono::milliseconds limit, sys::ByteBuffer* pageBytes = nullptr);
    // A command sent whose answer, a status of the call, nobody waits for: the helper works on it while this
    // side goes on, and the next Receive takes it.
    void OweAnswer(SaneCall call) { m_owed.push_back(call); }
    // Asks the helper to end now (SIGTERM to its group); safe from any thread. End still waits for it.
    void Terminate();
    // Closes its input, gives it the grace to end (not when it is known to hang), then SIGTERM, then
    // SIGKILL, and waits for it. Answers its wait status (-1 when it never ran).
    int End(bool hung = false) { return m_child.End(hung); }
    // The wait status once ended: whether it exited by itself, and how.
    int WaitStatus() const { return m_child.WaitStatus(); }
    // Whether it has not been waited for yet (it may have ended by itself, its last words still unread).
    bool Running() const { return m_child.Running(); }
    // Whether it still runs (one that ended by itself is waited for here).
    bool Alive() { return m_child.Alive(); }

private:
    Receipt ReceiveOne(Frame& frame, std::chrono::steady_clock::time_point deadline, sys::ByteBuffer* pageBytes);
    // Reads what the socket has, up to the room given, waiting until the deadline; the bytes read, or
    // the receipt that ends the wait.
    std::optional<Receipt> ReadSome(std::uint8_t* into, std::size_t room,
                                    std::chrono::steady_clock::time_point deadline, std::size_t& got);

    sys::ChildProcess m_child;
    // The one receive buffer: the bytes read and not yet taken lie between m_start and m_end.
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    std::deque<SaneCall> m_owed;
};

} // namespace scan
