#pragma once

#include "net/server/Admission.h"
#include "net/server/RequestControl.h"
#include "net/wire/Message.h"
#include "platform/net/AsyncSocket.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

// A worker whose short reply has left whole waits a moment on its client's connection for the next request
// and serves it itself: a clerk's requests one after another then cost one wake of a thread each, as a
// bare socket's would, instead of the event loop's and then a worker's. The loop does not read the
// connection meanwhile; what the worker read and does not serve goes back to it as read from the socket.
namespace wire {

// Requests served in one stay on a connection: then the event loop has the connection back for a turn.
inline constexpr std::size_t kMostServedInStay = 64;
// The most of the next request one wait reads; a longer one goes back to the event loop.
inline constexpr std::size_t kNextRequestRead = 64u << 10;

// The lane of the workers a request's command goes to: the update offer and the protocol version are
// answered from memory and the program folder and never wait for a worker of the database.
Lane LaneOf(int command);

// The bytes are exactly one whole, well-formed request for the database's workers: the request.
std::optional<Message> WholeDatabaseRequest(std::span<const std::uint8_t> bytes);

// Waits up to `within` for the next request's bytes on the connection, until the request is called off or
// `othersWait` is readable: the bytes read into the room (0: none).
std::size_t WaitForNextRequest(RequestControl& control, net::DirectSender& sender, std::span<std::uint8_t> room,
                               int othersWait, std::chrono::milliseconds within);

} // namespace wire
