#pragma once

#include "platform/net/ReadyWatch.h"
#include "platform/net/Socket.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QSocketNotifier;

// Sockets on the event loop of the thread that made them: what arrives is handed to a handler as it
// comes, what is sent is written as the peer takes it, and the end of the connection is told once.
namespace net {

// A listening socket whose waiting connections are announced.
class Listener {
public:
    Listener(Socket socket, std::function<void()> onAcceptable);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const Socket& GetSocket() const { return m_socket; }
    // While off, waiting connections are not announced (they wait in the backlog).
    void SetAccepting(bool on);

private:
    Socket m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Lets another thread write to a socket while nothing is queued on it, so that a short reply made on a
// worker leaves without waiting for the event loop. The socket's own thread takes the same lock to queue
// bytes and to close, so the two never write at once and never write to a closed (or reused) descriptor.
class DirectSender {
public:
    // Writes what the socket takes now of the parts, when it is open and nothing is queued before them:
    // the bytes written, or kWouldBlock when nothing could be written here (the caller queues them all).
    long TrySend(const iovec* parts, int count);
    // While its owner does not read the socket: waits up to `within` for the peer's next bytes and receives
    // what has come (at most the room's size), unless one of the `wakes` becomes readable first. 0 when
    // nothing came in time, the wait was woken, the peer ended or the socket closed: its owner reads the
    // socket again then and sees the same end.
    std::size_t WaitAndReceive(std::span<std::uint8_t> room, std::span<const int> wakes,
                               std::chrono::milliseconds within);

private:
    friend class AsyncSocket;
    std::mutex m_lock;
    int m_fd = -1;
    bool m_idle = true;
};

// A connected socket. Handlers may destroy the object; nothing of it is touched after they return.
class AsyncSocket {
public:
    static constexpr std::size_t kReadChunk = 64 * 1024;
    static constexpr std::size_t kPartsPerWrite = 16;

    explicit AsyncSocket(Socket socket);
    ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Bytes as they arrive.
    void SetReadHandler(std::function<void(const std::uint8_t* bytes, std::size_t size)> handler);
    // Where the next bytes go in place of the socket's own read buffer (the room a long frame keeps for
    // them, so that they are received once, into it), and how many came there: 0 when none did (the closed
    // handler may follow). An empty room reads the usual way.
    void SetPlaceHandlers(std::function<std::span<std::uint8_t>()> room, std::function<void(std::size_t)> placed);
    // The peer closed, the connection failed, or a close after the queued bytes finished.
    void SetClosedHandler(std::function<void()> handler);
    // Every queued byte has left (told from the event loop, never from inside Send).
    void SetDrainedHandler(std::function<void()> handler);
    // Some queued bytes have left and some are still queued (told from the event loop, never from inside Send).
    void SetProgressHandler(std::function<void()> handler);

    // Queues the bytes; they leave in order.
    void Send(std::vector<std::uint8_t> bytes);
    // Queues the buffers and writes them in one call.
    void Send(std::vector<std::vector<std::uint8_t>> buffers);
    // For writing from another thread while nothing is queued; it outlives this object.
    std::shared_ptr<DirectSender> Sender() const { return m_sender; }
    std::size_t PendingBytes() const { return m_pendingBytes; }
    // While paused nothing is read (the peer's bytes wait in the system).
    void PauseReading(bool pause);
    // Closes once the queued bytes are written (at once when none are queued), then tells the closed handler.
    void CloseAfterSending();
    // Closes at once without telling.
    void Close();
    bool IsOpen() const { return m_socket.IsValid(); }
    int Fd() const { return m_socket.Fd(); }

private:
    void OnReady(bool readable, bool writable);
    void OnReadable();
    void OnWritable();
    // Writes what the socket takes; the drained handler runs only when asked (never inside Send).
    void Flush(bool tellDrained);
    void UpdateNotifiers();
    // Closes and tells the handler; false when the object is gone.
    void Finish();
    // Tells the direct sender whether it may write (nothing queued).
    void MarkIdle(bool idle);

    Socket m_socket;
    // Watched with the other sockets of its thread in one set (0: not watched).
    std::shared_ptr<ReadyWatch> m_watch;
    ReadyWatch::Token m_token = 0;
    std::function<void(const std::uint8_t*, std::size_t)> m_onRead;
    std::function<void()> m_onClosed;
    std::function<std::span<std::uint8_t>()> m_room;
    std::function<void(std::size_t)> m_onPlaced;
    std::function<void()> m_onDrained;
    std::function<void()> m_onProgress;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_offset = 0; // written bytes of the queue's first buffer
    std::size_t m_pendingBytes = 0;
    bool m_paused = false;
    bool m_closing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<DirectSender> m_sender = std::make_shared<DirectSender>();
};

} // namespace net
