/*
 * Runs a non-blocking TCP socket behind calls that seem to block but give up after a time limit.
 * Connecting, sending and receiving try the system call first and turn to Wait only when it cannot
 * finish at once; Wait polls in short slices and runs the pump between them. The shared state is
 * the descriptor m_fd, where -1 means closed. The pump may close the stream in the middle of a
 * call, so the descriptor is checked again after a wait.
 */
#include "common/net/TcpStream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Not below 0: poll takes a negative timeout as "wait without end", so a deadline already passed
// must give 0.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TcpStream::~TcpStream() {
    Close();
}

void TcpStream::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void TcpStream::Abort() {
    if (m_fd >= 0) {
        // Lingering for zero seconds makes close discard unsent data and send a reset instead of
        // an orderly end.
        const linger reset{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    Close();
}

void TcpStream::ShutdownWrite() {
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_WR);
    }
}

TcpStream::WaitResult TcpStream::Wait(short events, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd entry{m_fd, events, 0};
        // With 120 ms left and no event, the slices are about 50, 50 and 20 ms, and the pump runs
        // after each.
        const int ready = ::poll(&entry, 1, std::min(kSliceMs, MillisecondsLeft(deadline)));
        if (ready > 0) {
            // An error or hang-up is reported as ready: the next call on the socket says which.
            return WaitResult::Ready;
        }
        if (ready < 0 && errno != EINTR) {
            return WaitResult::Failed;
        }
        if (m_pump) {
            m_pump();
        }
        // poll ignores a negative descriptor, so without this check a stream closed by the pump
        // would wait out its whole time.
        if (m_fd < 0) {
            return WaitResult::Failed;
        }
        // Tested after the poll, so even a timeout of 0 looks at the socket once.
        if (MillisecondsLeft(deadline) == 0) {
            return WaitResult::TimedOut;
        }
    }
}

bool TcpStream::Connect(const sockaddr* address, socklen_t length, int timeoutMs) {
    Close();
    m_fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(m_fd, address, length) == 0) {
        return true;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect that has only started.
    if (errno != EINPROGRESS || Wait(POLLOUT, timeoutMs) != WaitResult::Ready || m_fd < 0) {
        Close();
        return false;
    }
    // Becoming writable only shows that the attempt has ended; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        Close();
        return false;
    }
    return true;
}

bool TcpStream::Connect(const std::string& host, int port, int timeoutMs) {
    Close();
    if (host.empty() || port <= 0 || port > 65535) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    // The addresses share one limit: if the first uses up 7 of 10 seconds, the next gets the
    // remaining 3.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            break;
        }
        if (Connect(entry->ai_addr, entry->ai_addrlen, left)) {
            return true;
        }
    }
    return false;
}

bool TcpStream::PeerAddress(sockaddr_storage& address, socklen_t& length) const {
    length = sizeof address;
    return m_fd >= 0 && ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool TcpStream::SendAll(std::string_view bytes, int timeoutMs) {
    while (!bytes.empty()) {
        if (m_fd < 0) {
            return false;
        }
        // MSG_NOSIGNAL turns a connection closed by the peer into an error result; otherwise
        // SIGPIPE could end the program. A partial send is normal, and the loop goes on with the
        // rest. The time limit starts anew with each wait, so it bounds a stall and not the whole
        // transfer.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT, timeoutMs) == WaitResult::Ready) {
            continue;
        }
        return false;
    }
    return true;
}

long TcpStream::Receive(char* buffer, std::size_t capacity, int timeoutMs) {
    for (;;) {
        if (m_fd < 0) {
            return -1;
        }
        // The capacity must be above 0: a read of no bytes also returns 0, which callers take for
        // a closed peer.
        const ssize_t got = ::recv(m_fd, buffer, capacity, 0);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || Wait(POLLIN, timeoutMs) != WaitResult::Ready) {
            return -1;
        }
    }
}
