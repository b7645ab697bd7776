/*
 * Polls the socket for the peer's leaving and its unread bytes without consuming them, and judges
 * how fast replies are taken by comparing PendingBytes with the marks BeginSending sets.
 */
#include "net/server/HostConnection.h"

#include <poll.h>
#include <sys/ioctl.h>

namespace wire {

bool HostConnection::PeerHasGone() const {
    // POLLRDHUP reports the peer's close even while its earlier bytes lie unread.
    pollfd p{socket->Fd(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::size_t HostConnection::BytesWaiting() const {
    int waiting = 0;
    return ::ioctl(socket->Fd(), FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

void HostConnection::BeginSending(TimePoint now) {
    lastUnsent = sendMark = socket->PendingBytes();
    sendMarkTime = sendProgress = now;
    slowReader = false;
}

void HostConnection::WatchSending(TimePoint now, std::chrono::milliseconds window, std::size_t minRate) {
    const std::size_t unsent = socket->PendingBytes();
    if (unsent < lastUnsent) {
        sendProgress = now;
    }
    lastUnsent = unsent;
    const auto watched = now - sendMarkTime;
    if (watched >= window) {
        // Replies queued meanwhile can lift unsent above the mark, where the unsigned subtraction
        // would wrap.
        const std::size_t taken = sendMark > unsent ? sendMark - unsent : 0;
        const double seconds = std::chrono::duration<double>(watched).count();
        // With minRate 1000 over 5 seconds, 4000 bytes taken is slow and 5000 is not.
        slowReader = static_cast<double>(taken) < static_cast<double>(minRate) * seconds;
        sendMark = unsent;
        sendMarkTime = now;
    }
}

} // namespace wire
