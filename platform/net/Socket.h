#pragma once

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// TCP sockets over IPv4 for the data service and its clients. Every socket made here is close-on-exec;
// failures are answered through the result, never raised.
namespace net {

// An owned socket descriptor, closed when the object goes.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_fd(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Fd() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    int Release();
    void Close();

private:
    int m_fd = -1;
};

enum class ListenFailure { None, Create, Bind, Listen };

// A socket listening on the IPv4 address and port (0: a free port the system picks), non-blocking, its
// address reusable at once after an earlier listener ended. Invalid with the failing step on failure.
Socket ListenTcp(const std::string& ipv4, int port, int backlog, ListenFailure& failure);

// One waiting connection of a listener, non-blocking; invalid when none waits.
Socket AcceptTcp(const Socket& listener);

// A connection to the host (an IPv4 address, or a name looked up for one) and port, made within the
// time-out; invalid when it cannot be made in time or the cancel flag was set meanwhile. The socket is
// left non-blocking.
Socket ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
                  const std::atomic<bool>* cancel = nullptr);

// The port a socket is bound to; 0 when unknown.
int LocalPort(int fd);
// The dotted IPv4 address of the peer; "" when unknown.
std::string PeerIpv4(int fd);

bool SetNonBlocking(int fd, bool on);
// True for a dotted IPv4 address of four decimal numbers up to 255.
bool IsIpv4Address(std::string_view text);

// Results of ReadSome and WriteSome beside a byte count.
inline constexpr long kWouldBlock = -1;
inline constexpr long kIoError = -2;

// Reads what has arrived, at most max bytes: the count, 0 when the peer has closed, kWouldBlock or
// kIoError.
long ReadSome(int fd, void* buffer, std::size_t max);
// Writes what the socket takes now, at most length bytes: the count, kWouldBlock or kIoError. Never
// raises SIGPIPE.
long WriteSome(int fd, const void* bytes, std::size_t length);
// Writes what the socket takes now of several buffers in their order, in one call: as WriteSome.
long WriteSomeOf(int fd, const iovec* parts, int count);

// Waits until the socket can be read (data or a close) or written, at most the time-out; false on time-out.
bool WaitReadable(int fd, std::chrono::milliseconds timeout);
bool WaitWritable(int fd, std::chrono::milliseconds timeout);

} // namespace net
