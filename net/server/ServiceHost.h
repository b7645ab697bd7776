#pragma once

#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/Addresses.h"
#include "platform/net/AsyncSocket.h"

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

// The listening side of the data service on the thread's event loop: it accepts clients from the allowed
// address ranges, up to a number in all and from one address, keeps the bytes of each connection apart,
// takes each request frame as it completes and has it served by a pool of workers, one request of a
// connection at a time, answering on its own connection. It closes connections that send no request in
// time, stay silent too long, stall in the middle of a frame or take too long over one, and those that
// break the frame rules (after answering, when the command is readable). The bytes of unfinished frames
// and the replies waiting to be sent each have a cap in all: past them the connections holding the most
// wait, and the one that keeps the others out longest goes.
namespace wire {

class WorkerPool;

struct HostLimits {
    std::size_t maxRequestBinary = 80u << 20;
    std::chrono::milliseconds idleLimit = std::chrono::hours(10);
    // A connection that has not sent a whole request this long after it came goes.
    std::chrono::milliseconds firstFrameLimit = std::chrono::seconds(30);
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    // A frame arrives whole within frameLimit plus the time its bytes take at frameRate, counted from its
    // first byte: a peer that trickles bytes goes however often it sends one.
    std::chrono::milliseconds frameLimit = std::chrono::seconds(60);
    std::size_t frameRate = 64u << 10;
    // Bytes a second below which a peer taking a reply is slow.
    std::size_t minRate = 8u << 10;
    // A reply of which the peer takes nothing for this long ends its connection (a client gives up sending
    // after as long).
    std::chrono::milliseconds sendStallLimit = std::chrono::seconds(30);
    // Connections at once (no more than the open-file limit leaves room for) and from one address. At the
    // first cap a new client waits in the backlog until a connection ends, or takes the place of the one
    // idle longest when that one has been idle more than idleEviction; over the second it is told so.
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerAddress = 32;
    std::chrono::milliseconds idleEviction = std::chrono::seconds(60);
    // How long a client over the cap of its address has to send the request its refusal answers.
    std::chrono::milliseconds refusalWait = std::chrono::seconds(5);
    // Reply bytes not yet sent, of all connections together. Past it no request is served until they fall
    // below, and a slow reader holding more than its share of the cap is closed; only a client of an
    // address with nothing being served or unsent goes on, up to twice the cap. A quarter of the workers
    // is kept for such clients.
    std::size_t maxUnsentBytes = 256u << 20;
    // Bytes of unfinished frames, of all connections together. Past it the connections holding more than
    // their share are not read, and when it stays full for pendingFullLimit the largest holder goes.
    std::size_t maxPendingBytes = 256u << 20;
    std::chrono::milliseconds pendingFullLimit = std::chrono::seconds(5);
    // Requests served at once; 0 serves each on the event loop as it comes.
    std::size_t workers = 8;
    // How long the taking of a reply is watched before its peer counts as slow.
    std::chrono::milliseconds slowWindow = std::chrono::seconds(5);
    std::chrono::milliseconds sweepPeriod = std::chrono::seconds(1);
    int backlog = 300;
};

class ServiceHost {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Called on a worker thread (on the event loop when there are no workers).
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
    // Closes every connection and the listener, after the requests being served.
    void Stop();
    bool IsListening() const { return m_listener != nullptr; }
    int Port() const { return m_port; }
    std::size_t ConnectionCount() const { return m_connections.size(); }
    // Reply bytes queued and not yet taken by their peers.
    std::size_t UnsentBytes() const;
    // Bytes of frames not yet whole.
    std::size_t PendingBytes() const { return m_pendingBytes; }
    // Closes connections silent, stalled, too slow over a frame or over their replies, gone while held
    // back, and the largest holder of a full pending budget (also run by a timer).
    void Sweep();

private:
    struct Connection;
    void OnAcceptable();
    void Admit(net::Socket socket, const std::string& peer, std::string refusal);
    void SetAccepting(bool on);
    std::size_t LiveConnections() const;
    std::size_t ConnectionsFrom(const std::string& peer) const;
    std::size_t RefusingConnections() const;
    // The connection idle longest, when it has been idle past the eviction time; null otherwise.
    Connection* Evictable(std::chrono::steady_clock::time_point now) const;
    Connection* Find(std::uint64_t id) const;
    void OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size);
    void TakeFrames(Connection& c);
    void AnswerRefused(Connection& c);
    void Dispatch(Connection& c, Message request);
    void OnServed(std::uint64_t id, std::optional<Message> reply, bool outOfMemory);
    // Reads from the connection unless something holds it back.
    void UpdateReading(Connection& c);
    // Keeps the total of unfinished-frame bytes in step with the connection's parser.
    void CountHeld(Connection& c);
    void EnforcePendingBudget();
    // Whether no connection of the address has a request being served or a reply waiting to be taken, and
    // none was closed lately for leaving its replies untaken.
    bool IsQuiet(const std::string& peer) const;
    bool LeftRepliesUntaken(const std::string& peer) const;
    // Whether a request of a client of a quiet address or another may be served now, with so many reply
    // bytes unsent in all: the workers and the unsent cap allow it.
    bool MayStart(bool quiet, std::size_t unsent) const;
    bool WorkersAllBusy() const;
    // Lets connections held back by the caps go on, while the caps allow.
    void ResumeWaiting();
    void Answer(Connection& c, Message reply);
    void Refuse(Connection& c, const FrameParser::Event& event);
    // Stops reading and serving the connection and closes it once the replies queued for it have left
    // (a refusal or an error reply reaches its client).
    void CloseAfterReplies(Connection& c, const char* why);
    // Closes the connection at once, dropping the replies queued for it.
    void CloseNow(Connection& c, const char* why);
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
    std::uint64_t m_nextId = 1;
    // Also the receiver of the workers' results on the event loop.
    std::unique_ptr<QTimer> m_sweeper;
    std::unique_ptr<WorkerPool> m_pool;
    std::size_t m_connectionCap = 0; // the setting, or less when the open-file limit is lower
    std::size_t m_pendingBytes = 0;
    std::size_t m_inFlight = 0; // requests with the workers
    std::optional<std::chrono::steady_clock::time_point> m_pendingFullSince;
    // Addresses of clients closed for leaving their replies untaken, and when.
    std::map<std::string, std::chrono::steady_clock::time_point> m_slowAddresses;
    bool m_accepting = false;
    bool m_acceptFailing = false; // told once until an accept succeeds again
};

} // namespace wire
