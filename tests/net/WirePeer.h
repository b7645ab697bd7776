#pragma once

#include "net/wire/FrameParser.h"
#include "platform/text/Gbk.h"
#include "platform/net/Socket.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The other end of a connection in tests: blocking frame writes and reads on a plain socket, and a way to
// run such a peer on its own thread while this thread's event loop serves.
namespace nettest {

using namespace std::chrono_literals;

inline net::Socket Dial(int port) {
    net::Socket socket = net::ConnectTcp("127.0.0.1", port, 2000ms);
    if (socket.IsValid()) {
        net::SetNonBlocking(socket.Fd(), false);
    }
    return socket;
}

// A blocking connection from the given loopback address (the service tells peers apart by address), with a
// receive buffer of the given size when it is not 0; invalid when it cannot be made.
inline net::Socket DialFrom(const char* source, int port, int receiveBuffer = 0) {
    net::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (receiveBuffer > 0) {
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    if (::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        return {};
    }
    return socket;
}

// Connections that are started and never waited for: many at once, as an attacker opens them.
inline std::vector<net::Socket> OpenIdle(int port, int count) {
    std::vector<net::Socket> sockets;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int i = 0; i < count; ++i) {
        net::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to);
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

// The 12 header bytes of a frame whose parts claim these lengths.
inline wire::Bytes HeaderClaiming(std::size_t textSize, std::size_t binarySize) {
    wire::Bytes header(wire::kMagic, wire::kMagic + sizeof wire::kMagic);
    for (int shift : {8, 0}) {
        header.push_back(static_cast<std::uint8_t>(textSize >> shift));
    }
    for (int shift : {24, 16, 8, 0}) {
        header.push_back(static_cast<std::uint8_t>(binarySize >> shift));
    }
    return header;
}

inline bool WriteAll(int fd, const wire::Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = net::WriteSome(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

inline bool SendText(int fd, const std::string& text, const wire::Bytes& binary = {}) {
    const std::optional<wire::Bytes> frame = wire::BuildFrame(text, binary.data(), binary.size());
    return frame && WriteAll(fd, *frame);
}

// The next event of the stream, or nothing when the peer closed or the time ran out.
inline std::optional<wire::FrameParser::Event> Receive(int fd, wire::FrameParser& parser,
                                                       std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<wire::FrameParser::Event> event = parser.Next()) {
            return event;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !net::WaitReadable(fd, left)) {
            return std::nullopt;
        }
        std::uint8_t buffer[65536];
        const long n = net::ReadSome(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        parser.Feed(buffer, static_cast<std::size_t>(n));
    }
}

// The next frame's text (GBK decoded) and the size of its binary part, which is read and let go as it comes,
// at most `rate` bytes a second (0: as fast as it comes): a client that keeps nothing of a large reply, or takes
// it slowly. Nothing when it did not come whole in time.
inline std::optional<std::pair<std::string, std::size_t>> ReceiveDropping(int fd, std::size_t rate,
                                                                          std::chrono::steady_clock::time_point until) {
    std::vector<std::uint8_t> scratch(64 * 1024);
    const auto start = std::chrono::steady_clock::now();
    std::size_t taken = 0;
    auto read = [&](std::uint8_t* into, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            if (rate > 0) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(taken * 1000000 / rate));
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms || !net::WaitReadable(fd, left)) {
                return false;
            }
            const std::size_t want = std::min(size - got, into != nullptr ? size - got : scratch.size());
            const long n = net::ReadSome(fd, into != nullptr ? into + got : scratch.data(), want);
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
            taken += static_cast<std::size_t>(n);
        }
        return true;
    };
    std::uint8_t header[wire::kHeaderSize];
    if (!read(header, sizeof header)) {
        return std::nullopt;
    }
    const std::size_t textSize = static_cast<std::size_t>(header[6]) << 8 | header[7];
    const std::size_t binarySize = static_cast<std::size_t>(header[8]) << 24 |
                                   static_cast<std::size_t>(header[9]) << 16 |
                                   static_cast<std::size_t>(header[10]) << 8 | header[11];
    std::string text(textSize, '\0');
    std::uint8_t crc[wire::kCrcSize];
    if (!read(reinterpret_cast<std::uint8_t*>(text.data()), textSize) || !read(nullptr, binarySize) ||
        !read(crc, sizeof crc)) {
        return std::nullopt;
    }
    return std::make_pair(text::GbkToUtf8(text).value_or(text), binarySize);
}

// True once the peer has closed the connection (within the time).
inline bool PeerCloses(int fd, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        if (!net::WaitReadable(fd, 100ms)) {
            continue;
        }
        const long n = net::ReadSome(fd, buffer, sizeof buffer);
        if (n == 0 || n == net::kIoError) {
            return true;
        }
    }
    return false;
}

// Serves this thread's event loop until an event has come or the time is over, sleeping while none comes.
// A waiting test never spins: a spinning loop takes a processor from the service it waits for, whose long
// requests run below its priority and hardly run at all beside it on a busy machine.
inline void ServeAWhile(std::chrono::milliseconds most = 5ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(most);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the work on a thread of its own while this thread's event loop serves; false when it did not end in time.
inline bool WhileServing(const std::function<void()>& work, std::chrono::milliseconds timeout = 20000ms) {
    std::atomic<bool> done{false};
    std::thread peer([&] {
        work();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        ServeAWhile();
    }
    const bool finished = done.load();
    peer.join();
    return finished;
}

// Serves this thread's event loop until the condition holds; false when it did not in time.
inline bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ServeAWhile();
    }
    return true;
}

} // namespace nettest
