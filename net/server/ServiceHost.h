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
// address ranges, up to a number in all and from one address, keeps the bytes of each connection apart,
// takes each request frame as it completes and answers it on its own connection. It closes connections
// that stay silent too long, stall in the middle of a frame or take too long over one, and those that
// break the frame rules (after answering, when the command is readable). The replies waiting to be sent
// have a cap in all: past it requests wait, and a peer that does not take its reply goes.
namespace wire {

struct HostLimits {
    std::size_t maxRequestBinary = 80u << 20;
    std::chrono::milliseconds idleLimit = std::chrono::hours(10);
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    // A frame arrives whole within frameLimit plus the time its bytes take at minRate, counted from its first
    // byte: a peer that trickles bytes goes however often it sends one.
    std::chrono::milliseconds frameLimit = std::chrono::seconds(60);
    // Bytes a second below which a peer is slow, sending a frame or taking a reply.
    std::size_t minRate = 8u << 10;
    // A reply of which the peer takes nothing for this long ends its connection (a client gives up sending
    // after as long).
    std::chrono::milliseconds sendStallLimit = std::chrono::seconds(30);
    // Connections at once (no more than the open-file limit leaves room for) and from one address. At the
    // first cap new clients wait in the backlog until a connection ends.
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerAddress = 32;
    // Reply bytes not yet sent, of all connections together. Past it no request is served until they fall
    // below, and a slow reader holding more than its share of the cap is closed.
    std::size_t maxUnsentBytes = 256u << 20;
    // How long the taking of a reply is watched before its peer counts as slow.
    std::chrono::milliseconds slowWindow = std::chrono::seconds(5);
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
    // Reply bytes queued and not yet taken by their peers.
    std::size_t UnsentBytes() const;
    // Closes connections silent, stalled, too slow over a frame or over their replies (also run by a timer).
    void Sweep();

private:
    struct Connection;
    void OnAcceptable();
    void SetAccepting(bool on);
    std::size_t LiveConnections() const;
    std::size_t ConnectionsFrom(const std::string& peer) const;
    void OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size);
    void TakeFrames(Connection& c);
    // Lets connections held back by the cap on unsent replies go on, while the cap allows.
    void ResumeWaiting();
    void Answer(Connection& c, Message reply);
    void Refuse(Connection& c, const FrameParser::Event& event);
    // Closes after what is queued has left.
    void Drop(Connection& c, const char* why);
    // Closes at once, dropping what is queued.
    void Cut(Connection& c, const char* why);
    void Remove(Connection* c);
    void WatchSending(Connection& c, std::size_t unsent, std::chrono::steady_clock::time_point now);
    void CutSlowReaders();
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
    std::size_t m_connectionCap = 0; // the setting, or less when the open-file limit is lower
    bool m_accepting = false;
    bool m_acceptFailing = false; // told once until an accept succeeds again
};

} // namespace wire
