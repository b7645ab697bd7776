#pragma once

#include "net/wire/Message.h"
#include "platform/net/AsyncSocket.h"

#include <functional>
#include <optional>
#include <vector>

// A request's reply as its worker leaves it. A short reply is encoded and written on the worker when
// nothing is queued on its connection: the client has its answer without waiting for the event loop to
// wake, which is most of the cost of a small request. A long one goes through the loop, which watches
// how its client takes it.
namespace wire {

struct ServedReply {
    // Not encoded here: the loop encodes and sends it.
    std::optional<Message> message;
    // Encoded here: the bytes the socket did not take (none when it went whole).
    std::vector<Bytes> rest;
    bool encoded = false;
    // The connection's bytes its worker read while it waited there and did not serve: they come before
    // anything the socket still holds.
    Bytes unread;
};

// Replies up to this much are written by their worker.
inline constexpr std::size_t kShortReplyBytes = 64u << 10;

// `leaving` runs just before the first byte is written: from then on the client may have its answer.
ServedReply SendShortReply(net::DirectSender& sender, Message reply, const std::function<void()>& leaving);

} // namespace wire
