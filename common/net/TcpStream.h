#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// One TCP connection with bounded waits. Every wait runs in slices of 50 ms and calls the pump
// between them, so that a window's events keep flowing while a transfer waits.
class TcpStream {
public:
    using Pump = std::function<void()>;
    static constexpr int kSliceMs = 50;

    TcpStream() = default;
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    void SetPump(Pump pump) { m_pump = std::move(pump); }

    // Resolves a name or takes a numeric address; tries each address in turn within the time.
    bool Connect(const std::string& host, int port, int timeoutMs);
    bool Connect(const sockaddr* address, socklen_t length, int timeoutMs);
    bool PeerAddress(sockaddr_storage& address, socklen_t& length) const;

    // Sends every byte; false on an error or when the peer takes nothing for the time.
    bool SendAll(std::string_view bytes, int timeoutMs);
    // Bytes received (> 0), 0 when the peer closed, -1 on an error or when nothing came within the time.
    long Receive(char* buffer, std::size_t capacity, int timeoutMs);

    void ShutdownWrite();
    void Close();
    // Closes with a reset, so that the peer sees the transfer broken off rather than ended.
    void Abort();
    bool IsOpen() const { return m_fd >= 0; }

private:
    enum class WaitResult { Ready, TimedOut, Failed };
    WaitResult Wait(short events, int timeoutMs);

    int m_fd = -1;
    Pump m_pump;
};
