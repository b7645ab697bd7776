#include "net/server/ServiceHost.h"

#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace wire {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// Files the service needs besides its connections: the database and its journal, the log, the event
// loop's own.
constexpr std::size_t kSpareFiles = 64;
// After an accept failed for want of files or memory, the next try.
constexpr std::chrono::milliseconds kAcceptRetry{500};

std::size_t WithinFileLimit(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const auto files = static_cast<std::size_t>(limit.rlim_cur);
    return std::min(wanted, files > kSpareFiles ? files - kSpareFiles : std::size_t{1});
}

} // namespace

struct ServiceHost::Connection {
    std::string peer;
    std::unique_ptr<net::AsyncSocket> socket;
    FrameParser parser;
    TimePoint lastByte;
    // The frame being received: when its first byte came and how many have come.
    TimePoint frameSince;
    std::size_t frameBytes = 0;
    // Its next request waits until the unsent replies fall below their cap.
    bool waiting = false;
    // The taking of its reply: the unsent bytes at the start of the watched stretch and when that began,
    // the last time any byte was taken, and whether the last stretch went below the slow rate.
    std::size_t sendMark = 0;
    TimePoint sendMarkTime;
    TimePoint sendProgress;
    std::size_t lastUnsent = 0;
    bool slowReader = false;
    bool gone = false;

    explicit Connection(std::size_t maxBinary) : parser(maxBinary) {}

    void RestartFrameClock(TimePoint now) {
        lastByte = now;
        frameSince = now;
        frameBytes = 0;
    }
};

ServiceHost::ServiceHost(Serve serve, HostLimits limits)
    : m_serve(std::move(serve)), m_limits(limits), m_allowed(net::HostSubnets()) {}

ServiceHost::~ServiceHost() {
    Stop();
}

std::chrono::steady_clock::time_point ServiceHost::Now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void ServiceHost::Write(const std::string& line) const {
    if (m_log) {
        m_log(line);
    }
}

bool ServiceHost::Listen(const std::string& ipv4, int port, net::ListenFailure& failure) {
    Stop();
    net::Socket socket = net::ListenTcp(ipv4, port, m_limits.backlog, failure);
    if (!socket.IsValid()) {
        return false;
    }
    m_port = net::LocalPort(socket.Fd());
    m_listener = std::make_unique<net::Listener>(std::move(socket), [this] { OnAcceptable(); });
    m_accepting = true;
    m_acceptFailing = false;
    m_connectionCap = WithinFileLimit(std::max<std::size_t>(m_limits.maxConnections, 1));
    m_sweeper = std::make_unique<QTimer>();
    QObject::connect(m_sweeper.get(), &QTimer::timeout, m_sweeper.get(), [this] { Sweep(); });
    m_sweeper->start(static_cast<int>(m_limits.sweepPeriod.count()));
    Write("listening on " + ipv4 + ":" + std::to_string(m_port));
    Write("at most " + std::to_string(m_connectionCap) + " clients at once, " +
          std::to_string(m_limits.maxConnectionsPerAddress) + " from one address");
    return true;
}

void ServiceHost::Stop() {
    m_connections.clear();
    if (m_listener) {
        Write("stopped listening");
    }
    m_listener.reset();
    m_sweeper.reset();
    m_port = 0;
}

std::size_t ServiceHost::LiveConnections() const {
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                                  [](const std::unique_ptr<Connection>& c) { return !c->gone; }));
}

std::size_t ServiceHost::ConnectionsFrom(const std::string& peer) const {
    return static_cast<std::size_t>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [&](const std::unique_ptr<Connection>& c) { return !c->gone && c->peer == peer; }));
}

std::size_t ServiceHost::UnsentBytes() const {
    std::size_t total = 0;
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (!c->gone) {
            total += c->socket->PendingBytes();
        }
    }
    return total;
}

void ServiceHost::SetAccepting(bool on) {
    if (m_listener && on != m_accepting) {
        m_accepting = on;
        m_listener->SetAccepting(on);
    }
}

void ServiceHost::OnAcceptable() {
    while (LiveConnections() < m_connectionCap) {
        net::Socket socket = net::AcceptTcp(m_listener->GetSocket());
        if (!socket.IsValid()) {
            // A client still waiting after a failed accept means the accept cannot be done now (no file or
            // memory left): trying again at once would only spin.
            if (net::WaitReadable(m_listener->GetSocket().Fd(), std::chrono::milliseconds(0))) {
                if (!m_acceptFailing) {
                    Write("cannot accept clients now: no file or memory left");
                    m_acceptFailing = true;
                }
                SetAccepting(false);
                QTimer::singleShot(kAcceptRetry, m_sweeper.get(), [this] {
                    if (LiveConnections() < m_connectionCap) {
                        SetAccepting(true);
                    }
                });
            }
            return;
        }
        m_acceptFailing = false;
        const std::string peer = net::PeerIpv4(socket.Fd());
        if (!net::IsAllowed(m_allowed, peer)) {
            Write("refused " + (peer.empty() ? std::string("an unknown peer") : peer));
            continue;
        }
        if (ConnectionsFrom(peer) >= m_limits.maxConnectionsPerAddress) {
            Write("refused " + peer + ": " + std::to_string(m_limits.maxConnectionsPerAddress) +
                  " connections from it already");
            continue;
        }
        auto connection = std::make_unique<Connection>(m_limits.maxRequestBinary);
        Connection* c = connection.get();
        c->peer = peer;
        c->RestartFrameClock(Now());
        c->socket = std::make_unique<net::AsyncSocket>(std::move(socket));
        c->socket->SetReadHandler([this, c](const std::uint8_t* bytes, std::size_t size) { OnBytes(*c, bytes, size); });
        c->socket->SetClosedHandler([this, c] { Remove(c); });
        c->socket->SetDrainedHandler([this, c] {
            c->socket->PauseReading(false);
            c->RestartFrameClock(Now());
            TakeFrames(*c);
            ResumeWaiting();
        });
        m_connections.push_back(std::move(connection));
        Write("client " + peer + " connected");
    }
    if (m_accepting) {
        Write("not accepting: " + std::to_string(m_connectionCap) + " clients connected");
    }
    SetAccepting(false);
}

void ServiceHost::OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size) {
    const auto now = Now();
    if (!c.parser.HasPartialFrame()) {
        c.RestartFrameClock(now);
    }
    c.lastByte = now;
    c.frameBytes += size;
    c.parser.Feed(bytes, size);
    TakeFrames(c);
}

void ServiceHost::TakeFrames(Connection& c) {
    // One request at a time per connection: the next waits until the reply before it has left, and until
    // the replies of all connections together are under their cap.
    while (!c.gone && c.socket->PendingBytes() == 0) {
        if (UnsentBytes() > m_limits.maxUnsentBytes) {
            c.waiting = true;
            break;
        }
        std::optional<FrameParser::Event> event = c.parser.Next();
        if (!event) {
            return;
        }
        if (event->kind == FrameParser::Event::Kind::BadMagic || event->kind == FrameParser::Event::Kind::Oversized) {
            Refuse(c, *event);
            return;
        }
        const std::optional<int> command = CommandOf(event->text);
        if (!command || !IsRequest(*command)) {
            continue; // replies and unknown commands are not answered
        }
        if (event->kind == FrameParser::Event::Kind::BadCrc) {
            Answer(c, Message{*command + 1, kCrcReply, {}});
            continue;
        }
        Message request;
        if (DecodeMessage(event->text, std::move(event->binary), request) != DecodeResult::Ok) {
            Answer(c, Message{*command + 1, kNotGbkReply, {}});
            continue;
        }
        std::optional<Message> reply = m_serve(request);
        if (reply) {
            Answer(c, std::move(*reply));
        }
    }
    if (!c.gone && (c.socket->PendingBytes() > 0 || c.waiting)) {
        c.socket->PauseReading(true);
    }
}

void ServiceHost::ResumeWaiting() {
    for (const std::unique_ptr<Connection>& p : m_connections) {
        if (UnsentBytes() > m_limits.maxUnsentBytes) {
            return;
        }
        Connection& c = *p;
        if (c.gone || !c.waiting) {
            continue;
        }
        c.waiting = false;
        c.socket->PauseReading(false);
        c.RestartFrameClock(Now());
        TakeFrames(c);
    }
}

void ServiceHost::Answer(Connection& c, Message reply) {
    std::string error;
    std::optional<Bytes> frame = EncodeMessage(reply, error);
    if (!frame) {
        reply.argument = error;
        reply.binary.clear();
        frame = EncodeMessage(reply, error);
    }
    if (!frame || c.gone) {
        return;
    }
    const bool wasIdle = c.socket->PendingBytes() == 0;
    c.socket->Send(std::move(*frame));
    if (wasIdle && !c.gone) {
        const auto now = Now();
        c.lastUnsent = c.sendMark = c.socket->PendingBytes();
        c.sendMarkTime = c.sendProgress = now;
        c.slowReader = false;
    }
}

void ServiceHost::Refuse(Connection& c, const FrameParser::Event& event) {
    const bool oversized = event.kind == FrameParser::Event::Kind::Oversized;
    const std::optional<int> command = event.commandComplete ? CommandOf(event.text) : std::nullopt;
    if (command && IsRequest(*command)) {
        Answer(c, Message{*command + 1, oversized ? kOversizedReply : kBadFrameReply, {}});
    }
    Drop(c, oversized ? "oversized frame" : "bad frame");
}

void ServiceHost::Drop(Connection& c, const char* why) {
    if (c.gone) {
        return;
    }
    Write("client " + c.peer + " closed: " + why);
    c.socket->CloseAfterSending();
}

void ServiceHost::Cut(Connection& c, const char* why) {
    if (c.gone) {
        return;
    }
    Write("client " + c.peer + " closed: " + why);
    c.socket->Close();
    Remove(&c);
}

void ServiceHost::Remove(Connection* c) {
    if (c->gone) {
        return;
    }
    c->gone = true;
    Write("client " + c->peer + " disconnected");
    if (!m_sweeper) {
        return;
    }
    if (LiveConnections() < m_connectionCap) {
        SetAccepting(true);
    }
    // The socket that told us may still be on the call stack: the record goes once the loop is back, and
    // what waited for its unsent bytes goes on then.
    QTimer::singleShot(0, m_sweeper.get(), [this, c] {
        m_connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
        ResumeWaiting();
    });
}

void ServiceHost::WatchSending(Connection& c, std::size_t unsent, TimePoint now) {
    if (unsent < c.lastUnsent) {
        c.sendProgress = now;
    }
    c.lastUnsent = unsent;
    const auto watched = now - c.sendMarkTime;
    if (watched >= m_limits.slowWindow) {
        const std::size_t taken = c.sendMark > unsent ? c.sendMark - unsent : 0;
        const double seconds = std::chrono::duration<double>(watched).count();
        c.slowReader = static_cast<double>(taken) < static_cast<double>(m_limits.minRate) * seconds;
        c.sendMark = unsent;
        c.sendMarkTime = now;
    }
}

void ServiceHost::CutSlowReaders() {
    std::size_t total = UnsentBytes();
    while (total > m_limits.maxUnsentBytes) {
        std::size_t holders = 0;
        for (const std::unique_ptr<Connection>& c : m_connections) {
            holders += !c->gone && c->socket->PendingBytes() > 0 ? 1 : 0;
        }
        const std::size_t share = m_limits.maxUnsentBytes / std::max<std::size_t>(holders, 1);
        // Of the slow readers past their share, the one that has taken nothing for longest goes first.
        Connection* slowest = nullptr;
        for (const std::unique_ptr<Connection>& c : m_connections) {
            if (!c->gone && c->slowReader && c->socket->PendingBytes() > share &&
                (slowest == nullptr || c->sendProgress < slowest->sendProgress)) {
                slowest = c.get();
            }
        }
        if (slowest == nullptr) {
            return;
        }
        total -= slowest->socket->PendingBytes();
        Cut(*slowest, "too slow taking its replies");
    }
}

void ServiceHost::Sweep() {
    const auto now = Now();
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (c->gone) {
            continue;
        }
        const std::size_t unsent = c->socket->PendingBytes();
        if (unsent > 0) {
            WatchSending(*c, unsent, now);
            if (now - c->sendProgress > m_limits.sendStallLimit) {
                Cut(*c, "takes no reply");
            }
            continue;
        }
        if (c->waiting) {
            continue; // held back by us, not silent
        }
        const auto silent = now - c->lastByte;
        if (c->parser.HasPartialFrame()) {
            const auto allowed =
                m_limits.frameLimit +
                std::chrono::milliseconds(c->frameBytes * 1000 / std::max<std::size_t>(m_limits.minRate, 1));
            if (now - c->frameSince > allowed) {
                Drop(*c, "too slow over a frame");
            } else if (silent > m_limits.stallLimit) {
                Drop(*c, "stalled in a frame");
            }
        } else if (silent > m_limits.idleLimit) {
            Drop(*c, "idle");
        }
    }
    CutSlowReaders();
}

} // namespace wire
