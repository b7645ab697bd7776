/*
 * Encodes a reply of at most 64 KiB on the calling thread and offers its parts to the socket in
 * one call. What comes back holds either a message the loop must still encode or the bytes the
 * socket did not take, in order.
 */
#include "net/server/ShortReply.h"

#include <algorithm>
#include <array>
#include <string>

namespace wire {

ServedReply SendShortReply(net::DirectSender& sender, Message reply, const std::function<void()>& leaving) {
    ServedReply served;
    if (reply.argument.size() + reply.binary.size() > kShortReplyBytes) {
        served.message = std::move(reply);
        return served;
    }
    std::string error;
    // Kept apart because the reply is moved from before an encoding failure is known.
    const int command = reply.command;
    std::optional<std::array<Bytes, 3>> parts = EncodeMessageParts(std::move(reply), error);
    if (!parts) {
        served.message = Message{command, error, {}}; // told in place of what could not be encoded
        return served;
    }
    std::array<iovec, 3> vectors{};
    int count = 0;
    for (Bytes& part : *parts) {
        if (!part.empty()) {
            vectors[count++] = iovec{part.data(), part.size()};
        }
    }
    leaving();
    long written = sender.TrySend(vectors.data(), count);
    written = written < 0 ? 0 : written;
    served.encoded = true;
    for (Bytes& part : *parts) {
        // With parts of 10 and 200 bytes and 50 written, the first is skipped whole and the second
        // loses 40, so rest holds 160 bytes.
        const auto skip = std::min(static_cast<std::size_t>(written), part.size());
        written -= static_cast<long>(skip);
        if (skip < part.size()) {
            part.erase(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(skip));
            served.rest.push_back(std::move(part));
        }
    }
    return served;
}

} // namespace wire
