#pragma once

#include "net/wire/FrameBytes.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/Socket.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class WorkMonitor;
}

namespace channel {

// How a request ended.
enum class Outcome { Replied, Unsendable, SendFailed, TimedOut, Lost, Corrupted, NotGbk, Refused, Interrupted };

// One request on its way: what is sent of its frame, and the reply it waits for.
struct Transfer {
    wire::FrameBytes frame;
    std::size_t sent = 0;
    int expected = 0;
    int other = 0; // a second reply that also ends the wait
    std::chrono::milliseconds timeout{};
    std::chrono::steady_clock::time_point deadline; // once the frame is sent
    std::chrono::steady_clock::time_point lastSent;
    std::optional<Outcome> outcome;
    std::string refusal; // the service's words when it had no room for the connection (Refused)
};

// The connection to the data service with the parser of what comes back: sends a request's frame and takes its
// reply. The one exchange under the program's channel, which waits on the window thread with the window painting,
// and the workers' connections, which wait on their own threads.
class ServiceLink {
public:
    // A connection not made this soon is given up.
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};
    // A peer that takes nothing of a frame for kSendStall, more than kMaxSendStalls times, is given up.
    static constexpr std::chrono::milliseconds kSendStall{3000};
    static constexpr int kMaxSendStalls = 10;
    // With a monitor, the waits are this short, with a tick between them; with a look whether the connection is
    // gone, this short.
    static constexpr std::chrono::milliseconds kWaitSlice{10};
    static constexpr std::chrono::milliseconds kGoneSlice{20};

    bool IsOpen() const { return m_socket.IsValid(); }
    int Fd() const { return m_socket.Fd(); }
    // Takes the connected socket; replies of up to maxReply bytes.
    void Open(net::Socket socket, std::size_t maxReply);
    void Close();
    // Whether an idle connection is still there: nothing is due on it, so anything to read is its end.
    bool StillOpen() const;
    // Takes what arrived while no request was out (it answers none): false when the peer closed or broke the stream.
    bool DropIdleBytes();

    // Sends and waits until the request has its outcome (true) or until the time given (false); with a monitor, in
    // short slices with a tick between them. gone, asked between the waits, ends the request when the connection
    // was taken away (Lost, or SendFailed with the frame not sent whole) or its work was called off (Interrupted).
    using Gone = std::function<std::optional<Outcome>()>;
    bool Advance(Transfer& transfer, wire::Message& reply, std::chrono::steady_clock::time_point until,
                 ui::WorkMonitor* monitor, const Gone& gone);

    // The calls on a socket to the service this thread made, on any connection: the tests of a road that must leave
    // the window thread free of the service read it there, before and after.
    static std::size_t SocketCallsOnThisThread();

private:
    static bool Finish(Transfer& transfer, Outcome outcome);

    net::Socket m_socket;
    std::unique_ptr<wire::FrameParser> m_parser;
};

} // namespace channel
