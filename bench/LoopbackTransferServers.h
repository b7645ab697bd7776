/*
 * Each server listens on a port the kernel picks and hands one accepted connection at a time to a
 * session function that takes the descriptor. The session functions read requests line by line and
 * answer from the payload, which they hold by reference, so it must outlive the server. Server
 * closes the connection once the session returns, and sessions close just the data sockets they
 * open themselves.
 */
#pragma once

// Minimal loopback servers for the transfer benchmarks: an FTP server and an HTTP server that serve
// one payload from memory, so that both sides of each comparison fetch the same bytes the same way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace bench {

// Binds to port 0, left by the zeroed address, so the kernel picks a free port; getsockname then
// reads it back into `port`. The caller owns the returned descriptor.
inline int ListenLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a peer that has gone into
// a false result instead of a SIGPIPE that would end the process.
inline bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// Reads a byte at a time so that nothing after the newline is taken from the socket. An empty
// result means a blank line; "\x04" means the connection ended before any byte came.
inline std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += c;
    }
    return line.empty() ? std::string("\x04") : line;
}

// Serves connections one after the other on its own thread.
class Server {
public:
    // The socket listens before the thread starts, so Port() is valid and clients can connect as
    // soon as the constructor returns.
    explicit Server(std::function<void(int)> session) : m_session(std::move(session)) {
        m_listen = ListenLoopback(m_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd entry{m_listen, POLLIN, 0};
                // The 20 ms limit lets the loop notice m_stop while no client comes.
                if (::poll(&entry, 1, 20) <= 0) {
                    continue;
                }
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    m_session(fd);
                    ::close(fd);
                }
            }
        });
    }
    ~Server() {
        m_stop = true;
        // Joined before the listener is closed, since the thread still polls it; a session in
        // progress is waited for.
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    std::function<void(int)> m_session;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An FTP session: USER, PASS, TYPE, PWD, CWD, SIZE, PASV/EPSV, REST, RETR of the one payload, QUIT.
inline void FtpSession(int control, const std::string& payload) {
    SendText(control, "220 ready\r\n");
    int dataListen = -1;
    std::size_t offset = 0;
    for (;;) {
        const std::string line = ReadLine(control);
        const std::string command = line.substr(0, line.find(' '));
        if (command == "\x04" || command == "QUIT") {
            SendText(control, "221 bye\r\n");
            break;
        }
        if (command == "USER") {
            SendText(control, "331 password\r\n");
        } else if (command == "PASS") {
            SendText(control, "230 logged in\r\n");
        } else if (command == "PWD") {
            SendText(control, "257 \"/\"\r\n");
        } else if (command == "CWD") {
            SendText(control, "250 ok\r\n");
        } else if (command == "SIZE") {
            SendText(control, "213 " + std::to_string(payload.size()) + "\r\n");
        } else if (command == "REST") {
            // Skips the five characters of "REST ": "REST 1000" makes the next RETR start at
            // payload byte 1000.
            offset = std::stoull(line.substr(5));
            SendText(control, "350 restarting\r\n");
        } else if (command == "PASV" || command == "EPSV") {
            if (dataListen >= 0) {
                ::close(dataListen);
            }
            int port = 0;
            dataListen = ListenLoopback(port);
            // PASV splits the port into two bytes: 50000 goes out as 195,80, since 195 * 256 + 80
            // = 50000.
            SendText(control, command == "PASV"
                                  ? "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                                        std::to_string(port % 256) + ")\r\n"
                                  : "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n");
        } else if (command == "RETR" && dataListen >= 0) {
            // Blocks until the client connects to the passive port, and 150 is sent only after
            // that.
            const int data = ::accept4(dataListen, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(dataListen);
            dataListen = -1;
            SendText(control, "150 opening\r\n");
            SendAll(data, payload.data() + offset, payload.size() - offset);
            ::close(data);
            // A restart offset holds for one transfer.
            offset = 0;
            SendText(control, "226 done\r\n");
        } else {
            // TYPE has no branch of its own and is answered here.
            SendText(control, "200 ok\r\n");
        }
    }
    if (dataListen >= 0) {
        ::close(dataListen);
    }
}

// An HTTP exchange: whatever is asked, 200 and the payload.
inline void HttpSession(int fd, const std::string& payload) {
    while (true) {
        const std::string line = ReadLine(fd);
        // The blank line ends the request headers.
        if (line.empty() || line == "\x04") {
            break;
        }
    }
    SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) +
                     "\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n");
    SendAll(fd, payload.data(), payload.size());
}

} // namespace bench
