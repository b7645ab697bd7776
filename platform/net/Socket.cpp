/*
 * Opens, accepts and connects IPv4 TCP sockets and moves bytes through them, turning errno into
 * plain results. ListenTcp and ConnectTcp hold a new descriptor in a Socket from the start, so an
 * early return closes it. Both get their address from ToAddress or, for a host name, a lookup in
 * Resolve. The read, write and wait calls work on a descriptor they do not own and try again after
 * a signal.
 */
#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>

namespace net {
namespace {

constexpr std::chrono::milliseconds kCancelSlice{100};
constexpr int kMaxPort = 65535;

// Port 0 passes here because ListenTcp uses it for a free port; ConnectTcp turns it away itself.
// The answer of inet_pton is the final check on the text.
bool ToAddress(const std::string& ipv4, int port, sockaddr_in& address) {
    if (port < 0 || port > kMaxPort || !IsIpv4Address(ipv4)) {
        return false;
    }
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return ::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) == 1;
}

// The IPv4 address of a host name or dotted address.
bool Resolve(const std::string& host, int port, sockaddr_in& address) {
    if (IsIpv4Address(host)) {
        return ToAddress(host, port, address);
    }
    if (host.empty() || port < 0 || port > kMaxPort) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    // The hints ask for AF_INET alone, so the first result is a sockaddr_in. Its port is filled in
    // by hand because the lookup was given no service.
    address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::freeaddrinfo(found);
    return true;
}

// True also when poll reports an error or hang-up instead of the wanted event, so the caller
// learns the real state from its next call on the descriptor.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Worked out anew on each pass, so that signals do not stretch the wait: with 500 ms asked
        // and a signal after 200, the next poll gets about 300. The floor of 0 matters because
        // poll takes a negative time as no limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (rc > 0) {
            return true;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
    // Assigned to itself, the object would otherwise close its own descriptor and keep -1.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int Socket::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Socket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Keeps a second Close from hitting a number that the system may have given to another
        // file by then.
        m_fd = -1;
    }
}

bool IsIpv4Address(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further dot the part runs to the end of the text, and start then lands past it
        // and ends the loop. After a trailing dot, as in "1.2.3.", one more pass meets an empty
        // part and refuses the text.
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || error != std::errc() || end != part.data() + part.size() ||
            value > 255) {
            return false;
        }
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

bool SetNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
    return ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

Socket ListenTcp(const std::string& ipv4, int port, int backlog, ListenFailure& failure) {
    sockaddr_in address{};
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsValid()) {
        failure = ListenFailure::Create;
        return {};
    }
    const int yes = 1;
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // An address text or port that cannot be converted is reported as a Bind failure too.
    if (!ToAddress(ipv4, port, address) ||
        ::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        failure = ListenFailure::Bind;
        return {};
    }
    if (::listen(socket.Fd(), backlog) != 0) {
        failure = ListenFailure::Listen;
        return {};
    }
    failure = ListenFailure::None;
    return socket;
}

Socket AcceptTcp(const Socket& listener) {
    for (;;) {
        // Both flags are asked for here, as on Linux an accepted socket does not inherit them from
        // its listener.
        const int fd = ::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            return Socket(fd);
        }
        if (errno != EINTR) {
            return {};
        }
    }
}

Socket ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
                  const std::atomic<bool>* cancel) {
    sockaddr_in address{};
    if (port == 0 || !Resolve(host, port, address)) {
        return {};
    }
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsValid()) {
        return {};
    }
    const int yes = 1;
    ::setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return socket;
    }
    if (errno != EINPROGRESS) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            return {};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {};
        }
        // Waiting in slices lets the cancel flag be seen within about 100 ms: a time-out of 250 ms
        // is spent as 100, 100 and about 50.
        if (WaitWritable(socket.Fd(), std::min(left, kCancelSlice))) {
            break;
        }
    }
    // A refused connection wakes the wait as well; SO_ERROR tells whether the attempt succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return {};
    }
    return socket;
}

int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

std::string PeerIpv4(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

long ReadSome(int fd, void* buffer, std::size_t max) {
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, max, 0);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kIoError;
    }
}

long WriteSome(int fd, const void* bytes, std::size_t length) {
    for (;;) {
        // Without MSG_NOSIGNAL, writing after the connection broke could end the process by
        // SIGPIPE; with it the call just fails and gives kIoError.
        const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kIoError;
    }
}

// The count may end inside a buffer: with parts of 10 and 20 bytes, 15 means that the first has
// gone and 5 bytes of the second, and the caller goes on from there.
long WriteSomeOf(int fd, const iovec* parts, int count) {
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts);
    message.msg_iovlen = static_cast<std::size_t>(count);
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kIoError;
    }
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    return WaitFor(fd, POLLIN, timeout);
}

bool WaitWritable(int fd, std::chrono::milliseconds timeout) {
    return WaitFor(fd, POLLOUT, timeout);
}

} // namespace net
