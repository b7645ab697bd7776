#pragma once

#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/Addresses.h"
#include "platform/net/AsyncSocket.h"

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

// The listening side of the data service on the thread's event loop: it accepts clients from the allowed
// address ranges, keeps the bytes of each connection apart, takes each request frame as it completes and
// answers it on its own connection. It closes connections that stay silent too long or stall in the
// middle of a frame, and those that break the frame rules (after answering, when the command is readable).
namespace wire {

struct HostLimits {
    std::size_t maxRequestBinary = 80u << 20;
    std::chrono::milliseconds idleLimit = std::chrono::hours(10);
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    std::chrono::milliseconds sweepPeriod = std::chrono::seconds(1);
    int backlog = 300;
};

class ServiceHost {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Serve = std::function<std::optional<Message>(const Message& request)>;
    // Lines for the service's log; they never hold statements or values.
    using Log = std::function<void(const std::string& line)>;

    ServiceHost(Serve serve, HostLimits limits = {});
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    void SetAllowedClients(std::vector<net::Cidr> ranges) { m_allowed = std::move(ranges); }
    void SetLog(Log log) { m_log = std::move(log); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Listens on the address and port (0: a free port); false with the failing step.
    bool Listen(const std::string& ipv4, int port, net::ListenFailure& failure);
    // Closes every connection and the listener.
    void Stop();
    bool IsListening() const { return m_listener != nullptr; }
    int Port() const { return m_port; }
    std::size_t ConnectionCount() const { return m_connections.size(); }
    // Closes connections silent or stalled beyond their limits (also run by a timer).
    void Sweep();

private:
    struct Connection;
    void OnAcceptable();
    void OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size);
    void TakeFrames(Connection& c);
    void Answer(Connection& c, Message reply);
    void Refuse(Connection& c, const FrameParser::Event& event);
    void Drop(Connection& c, const char* why);
    void Remove(Connection* c);
    void Write(const std::string& line) const;
    std::chrono::steady_clock::time_point Now() const;

    Serve m_serve;
    HostLimits m_limits;
    std::vector<net::Cidr> m_allowed;
    Log m_log;
    Clock m_clock;
    std::unique_ptr<net::Listener> m_listener;
    int m_port = 0;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::unique_ptr<QTimer> m_sweeper;
};

} // namespace wire
