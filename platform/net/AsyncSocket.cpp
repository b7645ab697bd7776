/*
 * Moves bytes over sockets from an event loop, and lets other threads use a connection directly
 * while its queue is empty. AsyncSocket registers with its thread's ReadyWatch, whose callback
 * OnReady reads first and then flushes the queue. DirectSender shares the descriptor and an idle
 * flag under one lock: Send clears the flag before it writes, and Flush sets it once the queue is
 * empty, so a direct write cannot land among queued bytes. Handlers may destroy the socket, so
 * code that goes on after one first checks a weak pointer to m_alive.
 */
#include "platform/net/AsyncSocket.h"

#include <QSocketNotifier>

#include <poll.h>

#include <algorithm>
#include <array>

namespace net {
namespace {

// A notifier may be the sender of the signal being served when its owner goes: it is switched off and
// deleted by the event loop afterwards.
void Retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (notifier) {
        notifier->setEnabled(false);
        QObject::disconnect(notifier.get(), nullptr, nullptr, nullptr);
        notifier.release()->deleteLater();
    }
}

} // namespace

// An invalid socket gets no notifier, and the handler is then never called.
Listener::Listener(Socket socket, std::function<void()> onAcceptable) : m_socket(std::move(socket)) {
    if (m_socket.IsValid()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_socket.Fd(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [handler = std::move(onAcceptable)] { handler(); });
    }
}

Listener::~Listener() {
    Retire(m_notifier);
}

void Listener::SetAccepting(bool on) {
    if (m_notifier) {
        m_notifier->setEnabled(on);
    }
}

long DirectSender::TrySend(const iovec* parts, int count) {
    const std::lock_guard<std::mutex> lock(m_lock);
    // While bytes are queued, a direct write would overtake them or split a half-sent buffer, so
    // the caller is told to wait.
    if (m_fd < 0 || !m_idle) {
        return kWouldBlock;
    }
    const long n = WriteSomeOf(m_fd, parts, count);
    // Errors are reported as kWouldBlock too: closing the connection is left to AsyncSocket. A
    // count may be less than the total, and the rest is then still unsent.
    return n < 0 ? kWouldBlock : n;
}

// Waits for bytes on the socket and reads them on the calling thread. The result 0 covers every
// other outcome: timeout, a wake, a closed or busy connection, end of stream or an error.
std::size_t DirectSender::WaitAndReceive(std::span<std::uint8_t> room, std::span<const int> wakes,
                                         std::chrono::milliseconds within) {
    constexpr std::size_t kMostWakes = 3;
    int fd = -1;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        fd = m_fd;
    }
    if (fd < 0 || wakes.size() > kMostWakes) {
        return 0;
    }
    // Polled outside the lock: a close meanwhile (and a new socket on the same number) is found under it.
    std::array<pollfd, kMostWakes + 1> waits{};
    // Slot 0 is the socket and the wakes follow it. A wake wins even when the socket is readable
    // as well, and the bytes then stay unread.
    waits[0] = pollfd{fd, POLLIN, 0};
    for (std::size_t i = 0; i < wakes.size(); ++i) {
        waits[i + 1] = pollfd{wakes[i], POLLIN, 0};
    }
    const auto count = static_cast<nfds_t>(wakes.size() + 1);
    if (::poll(waits.data(), count, static_cast<int>(within.count())) <= 0 || waits[0].revents == 0 ||
        std::any_of(waits.begin() + 1, waits.begin() + count, [](const pollfd& w) { return w.revents != 0; })) {
        return 0;
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    // The state may have changed during the poll, so both the descriptor and the idle flag are
    // tested again under the lock.
    if (m_fd != fd || !m_idle) {
        return 0;
    }
    const long n = ReadSome(fd, room.data(), room.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

AsyncSocket::AsyncSocket(Socket socket) : m_socket(std::move(socket)) {
    if (!m_socket.IsValid()) {
        return;
    }
    m_watch = ReadyWatch::OfThisThread();
    if (!m_watch) {
        // Nothing could watch it (no descriptor left for the set): it goes as a connection not accepted.
        m_socket.Close();
        return;
    }
    m_sender->m_fd = m_socket.Fd();
    // Flush writes until it meets kWouldBlock; on a blocking socket it would stall the event loop.
    SetNonBlocking(m_socket.Fd(), true);
    m_token = m_watch->Add(m_socket.Fd(), [this](bool readable, bool writable) { OnReady(readable, writable); });
    UpdateNotifiers();
}

AsyncSocket::~AsyncSocket() {
    *m_alive = false;
    // Close, not Finish: destroying the socket does not call the closed handler.
    Close();
}

void AsyncSocket::SetReadHandler(std::function<void(const std::uint8_t*, std::size_t)> handler) {
    m_onRead = std::move(handler);
}

void AsyncSocket::SetClosedHandler(std::function<void()> handler) {
    m_onClosed = std::move(handler);
}

void AsyncSocket::SetDrainedHandler(std::function<void()> handler) {
    m_onDrained = std::move(handler);
}

void AsyncSocket::SetProgressHandler(std::function<void()> handler) {
    m_onProgress = std::move(handler);
}

void AsyncSocket::Send(std::vector<std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> buffers;
    buffers.push_back(std::move(bytes));
    Send(std::move(buffers));
}

void AsyncSocket::Send(std::vector<std::vector<std::uint8_t>> buffers) {
    if (!m_socket.IsValid()) {
        return;
    }
    for (std::vector<std::uint8_t>& bytes : buffers) {
        // Empty buffers must stay out of the queue: a write of nothing but an empty buffer returns
        // 0, and Flush would loop without ever removing it.
        if (!bytes.empty()) {
            m_pendingBytes += bytes.size();
            m_queue.push_back(std::move(bytes));
        }
    }
    if (!m_queue.empty()) {
        // Cleared before the first write, so that no worker can write between the parts.
        MarkIdle(false);
        // Passing false keeps the drained and progress handlers from running inside Send. A write
        // error can still run the closed handler, so the socket may be gone when this returns.
        Flush(false);
    }
}

void AsyncSocket::MarkIdle(bool idle) {
    const std::lock_guard<std::mutex> lock(m_sender->m_lock);
    m_sender->m_idle = idle;
}

void AsyncSocket::PauseReading(bool pause) {
    m_paused = pause;
    UpdateNotifiers();
}

void AsyncSocket::CloseAfterSending() {
    m_closing = true;
    m_paused = true;
    // With nothing queued the closed handler runs before this returns; otherwise Flush calls
    // Finish after the last byte.
    if (m_queue.empty()) {
        Finish();
        return;
    }
    UpdateNotifiers();
}

void AsyncSocket::Close() {
    // The watch is removed while the descriptor is still open, since its number may be reused once
    // closed. Clearing the token makes a second Close harmless here.
    if (m_token != 0) {
        m_watch->Remove(m_token);
        m_token = 0;
    }
    {
        // A worker writing now finishes first; none writes afterwards.
        const std::lock_guard<std::mutex> lock(m_sender->m_lock);
        m_sender->m_fd = -1;
        m_socket.Close();
    }
    m_queue.clear();
    m_pendingBytes = 0;
}

void AsyncSocket::Finish() {
    // Closed first, so the handler finds a socket that is already shut and an empty queue.
    Close();
    if (m_onClosed) {
        // The handler may destroy this object: it is the last thing done here.
        auto handler = m_onClosed;
        handler();
    }
}

void AsyncSocket::UpdateNotifiers() {
    if (m_token != 0) {
        // Writability is asked for only while bytes are queued: an idle socket is nearly always
        // writable and would keep waking the loop.
        m_watch->Want(m_token, !m_paused, !m_queue.empty());
    }
}

void AsyncSocket::OnReady(bool readable, bool writable) {
    // Taken before any handler runs; afterwards it tells whether this object still exists without
    // touching a member.
    const std::weak_ptr<bool> alive = m_alive;
    if (readable) {
        OnReadable();
        if (alive.expired()) {
            return;
        }
    }
    // Tested again because reading may have closed the socket or emptied the queue.
    if (writable && m_socket.IsValid() && !m_queue.empty()) {
        OnWritable();
    }
}

void AsyncSocket::SetPlaceHandlers(std::function<std::span<std::uint8_t>()> room,
                                   std::function<void(std::size_t)> placed) {
    m_room = std::move(room);
    m_onPlaced = std::move(placed);
}

void AsyncSocket::OnReadable() {
    if (!m_socket.IsValid() || m_paused) {
        return;
    }
    // When the room handler offers memory, the bytes go straight there; an empty span falls back
    // to the local buffer below.
    if (const std::span<std::uint8_t> room = m_room ? m_room() : std::span<std::uint8_t>(); !room.empty()) {
        const long n = ReadSome(m_socket.Fd(), room.data(), room.size());
        const std::weak_ptr<bool> alive = m_alive;
        // Called even when nothing was read, with 0, so that each room taken is answered.
        m_onPlaced(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (alive.expired() || n == kWouldBlock) {
            return;
        }
        if (n <= 0) {
            Finish();
        }
        return;
    }
    std::uint8_t buffer[kReadChunk];
    const long n = ReadSome(m_socket.Fd(), buffer, sizeof buffer);
    if (n == kWouldBlock) {
        return;
    }
    // Zero is the end of the stream and a negative value an error; both end the connection.
    if (n <= 0) {
        Finish();
        return;
    }
    if (m_onRead) {
        const std::weak_ptr<bool> alive = m_alive;
        m_onRead(buffer, static_cast<std::size_t>(n));
        if (alive.expired()) {
            return;
        }
    }
}

void AsyncSocket::OnWritable() {
    Flush(true);
}

// Writes as much of the queue as the socket takes. The drained and progress handlers run only when
// tellDrained is set, which OnWritable does and Send does not.
void AsyncSocket::Flush(bool tellDrained) {
    const bool hadBytes = !m_queue.empty();
    const std::size_t before = m_pendingBytes;
    while (!m_queue.empty()) {
        // The parts of a reply (and the replies queued behind it) leave in one call.
        std::array<iovec, kPartsPerWrite> parts{};
        int count = 0;
        for (auto it = m_queue.begin(); it != m_queue.end() && count < static_cast<int>(parts.size()); ++it) {
            // m_offset counts the bytes of the front buffer that have already left, so only the
            // first part is shortened.
            const std::size_t skip = count == 0 ? m_offset : 0;
            parts[count++] = iovec{it->data() + skip, it->size() - skip};
        }
        long n = WriteSomeOf(m_socket.Fd(), parts.data(), count);
        if (n == kWouldBlock) {
            // The rest stays queued, and UpdateNotifiers below asks to be told when the socket is
            // writable.
            break;
        }
        if (n < 0) {
            Finish();
            return;
        }
        m_pendingBytes -= static_cast<std::size_t>(n);
        // Takes the sent bytes off the queue. With buffers of 100 and 50 bytes and n = 120, the
        // first is removed, 20 remain, and m_offset becomes 20; the next write starts at byte 20
        // of the second.
        while (n > 0) {
            const std::size_t left = m_queue.front().size() - m_offset;
            if (static_cast<std::size_t>(n) < left) {
                m_offset += static_cast<std::size_t>(n);
                break;
            }
            n -= static_cast<long>(left);
            m_queue.pop_front();
            m_offset = 0;
        }
    }
    if (m_queue.empty() && m_closing) {
        Finish();
        return;
    }
    if (hadBytes && m_queue.empty()) {
        MarkIdle(true);
    }
    UpdateNotifiers();
    // A flush reports one event at most: drained when the queue emptied, otherwise progress when
    // some bytes left. Without a drained handler, emptying the queue counts as progress.
    if (tellDrained && hadBytes && m_queue.empty() && m_onDrained) {
        // The handler may destroy this object: it is the last thing done here.
        auto handler = m_onDrained;
        handler();
    } else if (tellDrained && m_pendingBytes < before && m_onProgress) {
        // The copy keeps the function alive if the handler destroys this object.
        auto handler = m_onProgress;
        handler();
    }
}

} // namespace net
