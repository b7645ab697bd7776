#include "net/server/ServiceHost.h"

#include "net/server/WorkerPool.h"

#include <QTimer>

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <tuple>

namespace wire {
namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// Files the service needs besides its connections: the database and its journal, the log, the event
// loop's own.
constexpr std::size_t kSpareFiles = 64;
// After an accept failed for want of files or memory, the next try.
constexpr std::chrono::milliseconds kAcceptRetry{500};
// Clients over the cap of their address waiting for their refusal at once; more are closed without it.
constexpr std::size_t kMaxRefusing = 16;
// How long an address whose client was closed for leaving its replies untaken does not count as quiet.
constexpr std::chrono::seconds kSlowAddressMemory{60};
// While the pending budget is full, a connection holding up to this much is still read: a short request
// gets through.
constexpr std::size_t kReadWhileFull = 256u << 10;

// True when the peer has closed or the connection failed, also while its bytes are not read.
bool PeerHasGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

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
    std::uint64_t id = 0;
    std::string peer;
    // Set for a client over a cap: its first request is answered with it, then it goes.
    std::string refusal;
    std::unique_ptr<net::AsyncSocket> socket;
    FrameParser parser;
    TimePoint connectedAt;
    TimePoint lastByte;
    // When its last request came whole or was answered.
    TimePoint lastDone;
    // The frame being received: when its first byte came and how many have come.
    TimePoint frameSince;
    std::size_t frameBytes = 0;
    bool framed = false; // a whole request has come
    // A worker serves its request; its next one waits.
    bool busy = false;
    // Its next request waits until the unsent replies fall below their cap.
    bool waiting = false;
    // Not read while the bytes of unfinished frames are over their cap.
    bool overBudget = false;
    bool closing = false;
    std::size_t held = 0;        // its part of the pending total
    std::uint64_t sentBytes = 0; // reply bytes it was given: the fewer, the sooner its request is served
    // Read by the workers: a request of a client that has gone is not served.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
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
    bool HeldBack() const { return busy || waiting || overBudget || socket->PendingBytes() > 0; }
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
    if (m_limits.workers > 0) {
        m_pool = std::make_unique<WorkerPool>(m_limits.workers);
    }
    Write("listening on " + ipv4 + ":" + std::to_string(m_port));
    Write("at most " + std::to_string(m_connectionCap) + " clients at once, " +
          std::to_string(m_limits.maxConnectionsPerAddress) + " from one address");
    return true;
}

void ServiceHost::Stop() {
    // The requests being served finish first: their results then go with the receiver.
    m_pool.reset();
    m_inFlight = 0;
    m_connections.clear();
    m_pendingBytes = 0;
    m_pendingFullSince.reset();
    m_slowAddresses.clear();
    if (m_listener) {
        Write("stopped listening");
    }
    m_listener.reset();
    m_sweeper.reset();
    m_port = 0;
}

std::size_t ServiceHost::LiveConnections() const {
    return static_cast<std::size_t>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [](const std::unique_ptr<Connection>& c) { return !c->gone && c->refusal.empty(); }));
}

std::size_t ServiceHost::RefusingConnections() const {
    return static_cast<std::size_t>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [](const std::unique_ptr<Connection>& c) { return !c->gone && !c->refusal.empty(); }));
}

std::size_t ServiceHost::ConnectionsFrom(const std::string& peer) const {
    return static_cast<std::size_t>(
        std::count_if(m_connections.begin(), m_connections.end(), [&](const std::unique_ptr<Connection>& c) {
            return !c->gone && c->refusal.empty() && c->peer == peer;
        }));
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

ServiceHost::Connection* ServiceHost::Find(std::uint64_t id) const {
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (c->id == id) {
            return c->gone ? nullptr : c.get();
        }
    }
    return nullptr;
}

ServiceHost::Connection* ServiceHost::Evictable(TimePoint now) const {
    Connection* idlest = nullptr;
    TimePoint idleSince{};
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (c->gone || c->closing || !c->refusal.empty() || c->HeldBack() || c->parser.HasPartialFrame()) {
            continue;
        }
        const TimePoint since = std::max(c->lastByte, c->lastDone);
        if (now - since > m_limits.idleEviction && (idlest == nullptr || since < idleSince)) {
            idlest = c.get();
            idleSince = since;
        }
    }
    return idlest;
}

void ServiceHost::SetAccepting(bool on) {
    if (m_listener && on != m_accepting) {
        m_accepting = on;
        m_listener->SetAccepting(on);
    }
}

void ServiceHost::OnAcceptable() {
    const int listenFd = m_listener->GetSocket().Fd();
    for (;;) {
        if (LiveConnections() >= m_connectionCap) {
            // Idle sockets never keep a working client out: the one idle longest gives its place up.
            Connection* idle = Evictable(Now());
            if (idle == nullptr || !net::WaitReadable(listenFd, std::chrono::milliseconds(0))) {
                break;
            }
            CloseNow(*idle, "idle, its place taken by a new client");
        }
        net::Socket socket = net::AcceptTcp(m_listener->GetSocket());
        if (!socket.IsValid()) {
            // A client still waiting after a failed accept means the accept cannot be done now (no file or
            // memory left): trying again at once would only spin.
            if (net::WaitReadable(listenFd, std::chrono::milliseconds(0))) {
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
            const std::string cap = std::to_string(m_limits.maxConnectionsPerAddress);
            Write("refused " + peer + ": " + cap + " connections from it already");
            if (RefusingConnections() < kMaxRefusing) {
                Admit(std::move(socket), peer, std::string(kOverConnectionCap) + "：同一地址最多" + cap + "个连接");
            }
            continue;
        }
        Admit(std::move(socket), peer, {});
    }
    if (m_accepting) {
        Write("not accepting: " + std::to_string(m_connectionCap) + " clients connected");
    }
    SetAccepting(false);
}

void ServiceHost::Admit(net::Socket socket, const std::string& peer, std::string refusal) {
    // A refused client is read only as far as the command of its request.
    auto connection = std::make_unique<Connection>(refusal.empty() ? m_limits.maxRequestBinary : 0);
    Connection* c = connection.get();
    c->id = m_nextId++;
    c->peer = peer;
    c->refusal = std::move(refusal);
    const auto now = Now();
    c->connectedAt = c->lastDone = now;
    c->RestartFrameClock(now);
    c->socket = std::make_unique<net::AsyncSocket>(std::move(socket));
    c->socket->SetReadHandler([this, c](const std::uint8_t* bytes, std::size_t size) { OnBytes(*c, bytes, size); });
    c->socket->SetClosedHandler([this, c] { Remove(c); });
    c->socket->SetDrainedHandler([this, c] {
        c->RestartFrameClock(Now());
        TakeFrames(*c);
        ResumeWaiting();
    });
    m_connections.push_back(std::move(connection));
    if (c->refusal.empty()) {
        Write("client " + peer + " connected");
    }
}

void ServiceHost::OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size) {
    const auto now = Now();
    if (!c.parser.HasPartialFrame()) {
        c.RestartFrameClock(now);
    }
    c.lastByte = now;
    c.frameBytes += size;
    try {
        c.parser.Feed(bytes, size);
        CountHeld(c);
        TakeFrames(c);
    } catch (const std::bad_alloc&) {
        // The one connection goes, the service stays.
        CloseNow(c, "out of memory for its frame");
    }
    EnforcePendingBudget();
}

void ServiceHost::AnswerRefused(Connection& c) {
    std::optional<FrameParser::Event> event = c.parser.Next();
    if (!event && !c.parser.Broken()) {
        CountHeld(c);
        return;
    }
    const std::optional<int> command = event && event->commandComplete ? CommandOf(event->text) : std::nullopt;
    if (command && IsRequest(*command)) {
        Answer(c, Message{*command + 1, c.refusal, {}});
    }
    CountHeld(c);
    CloseAfterReplies(c, "over the cap of its address");
}

void ServiceHost::TakeFrames(Connection& c) {
    if (!c.refusal.empty()) {
        if (!c.gone && !c.closing) {
            AnswerRefused(c);
        }
        return;
    }
    // One request at a time per connection: the next waits until the reply before it has left, and until
    // the replies of all connections together are under their cap.
    while (!c.gone && !c.closing && !c.busy && c.socket->PendingBytes() == 0) {
        if (WorkersAllBusy() || !MayStart(IsQuiet(c.peer), UnsentBytes())) {
            c.waiting = true;
            break;
        }
        c.waiting = false;
        std::optional<FrameParser::Event> event = c.parser.Next();
        if (!event) {
            break;
        }
        c.framed = true;
        c.lastDone = Now();
        if (event->kind == FrameParser::Event::Kind::BadMagic || event->kind == FrameParser::Event::Kind::Oversized) {
            Refuse(c, *event);
            break;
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
        Dispatch(c, std::move(request));
    }
    if (!c.gone) {
        CountHeld(c);
        UpdateReading(c);
    }
}

void ServiceHost::Dispatch(Connection& c, Message request) {
    if (!m_pool) {
        std::optional<Message> reply = m_serve(request);
        if (reply) {
            Answer(c, std::move(*reply));
        }
        return;
    }
    c.busy = true;
    ++m_inFlight;
    const std::uint64_t id = c.id;
    const std::shared_ptr<std::atomic<bool>> alive = c.alive;
    QObject* loop = m_sweeper.get();
    auto shared = std::make_shared<Message>(std::move(request));
    m_pool->Post(c.sentBytes, [this, id, alive, loop, shared] {
        auto reply = std::make_shared<std::optional<Message>>();
        bool outOfMemory = false;
        // A client that has gone has nothing built for it.
        if (alive->load()) {
            try {
                *reply = m_serve(*shared);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
        QMetaObject::invokeMethod(
            loop, [this, id, reply, outOfMemory] { OnServed(id, std::move(*reply), outOfMemory); },
            Qt::QueuedConnection);
    });
}

void ServiceHost::OnServed(std::uint64_t id, std::optional<Message> reply, bool outOfMemory) {
    --m_inFlight;
    Connection* c = Find(id);
    if (c == nullptr || c->closing) {
        ResumeWaiting();
        return;
    }
    c->busy = false;
    c->lastDone = Now();
    if (outOfMemory) {
        CloseNow(*c, "out of memory for its reply");
        return;
    }
    if (PeerHasGone(c->socket->Fd())) {
        CloseNow(*c, "gone before its reply");
        return;
    }
    try {
        if (reply) {
            Answer(*c, std::move(*reply));
        }
    } catch (const std::bad_alloc&) {
        CloseNow(*c, "out of memory for its reply");
        return;
    }
    if (!c->gone && c->socket->PendingBytes() == 0) {
        // Nothing to wait for: its next request goes on now rather than when a reply has left.
        c->RestartFrameClock(Now());
        TakeFrames(*c);
    }
    ResumeWaiting();
}

void ServiceHost::UpdateReading(Connection& c) {
    if (!c.gone && !c.closing) {
        c.socket->PauseReading(c.HeldBack());
    }
}

void ServiceHost::CountHeld(Connection& c) {
    const std::size_t held = c.gone ? 0 : c.parser.BufferedBytes();
    m_pendingBytes = m_pendingBytes - c.held + held;
    c.held = held;
}

void ServiceHost::EnforcePendingBudget() {
    if (m_pendingBytes <= m_limits.maxPendingBytes) {
        m_pendingFullSince.reset();
        for (const std::unique_ptr<Connection>& c : m_connections) {
            if (c->overBudget) {
                c->overBudget = false;
                UpdateReading(*c);
            }
        }
        return;
    }
    if (!m_pendingFullSince) {
        m_pendingFullSince = Now();
    }
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (!c->gone && !c->overBudget && c->held > kReadWhileFull) {
            c->overBudget = true;
            UpdateReading(*c);
        }
    }
}

bool ServiceHost::LeftRepliesUntaken(const std::string& peer) const {
    const auto slow = m_slowAddresses.find(peer);
    return slow != m_slowAddresses.end() && Now() - slow->second < kSlowAddressMemory;
}

bool ServiceHost::IsQuiet(const std::string& peer) const {
    // An address whose client left its replies untaken is not taken at its word again for a while: its other
    // clients asked as that one did.
    if (LeftRepliesUntaken(peer)) {
        return false;
    }
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (!c->gone && c->peer == peer && (c->busy || c->socket->PendingBytes() > 0)) {
            return false;
        }
    }
    return true;
}

bool ServiceHost::MayStart(bool quiet, std::size_t unsent) const {
    if (!m_pool) {
        return unsent <= m_limits.maxUnsentBytes;
    }
    // A request starts only when a worker is free: replies being built count against the cap only once
    // they are there, so no more are built at once than there are workers.
    if (m_inFlight >= m_limits.workers) {
        return false;
    }
    // A client of a quiet address asks for the first time, as far as anyone can tell: it has a share of
    // the workers that the others cannot take and goes on past the cap, up to twice it, so that clients
    // piling up replies they never read do not keep it waiting until they are found out.
    if (quiet) {
        return unsent <= 2 * m_limits.maxUnsentBytes;
    }
    return unsent <= m_limits.maxUnsentBytes && m_inFlight + m_limits.workers / 4 < m_limits.workers;
}

bool ServiceHost::WorkersAllBusy() const {
    return m_pool && m_inFlight >= m_limits.workers;
}

void ServiceHost::ResumeWaiting() {
    // Nothing can start while every worker serves: no walk over the connections then.
    if (WorkersAllBusy()) {
        return;
    }
    // Clients of quiet addresses go first, then those whose address holds the fewest unsent bytes, and of
    // one address those that have had the fewest reply bytes: a client waiting for its first reply is not
    // held behind clients taking megabytes.
    std::map<std::string, std::size_t> unsentOf;
    std::map<std::string, bool> busyOf;
    std::vector<Connection*> waiting;
    std::size_t unsent = 0;
    for (const std::unique_ptr<Connection>& p : m_connections) {
        if (!p->gone) {
            unsentOf[p->peer] += p->socket->PendingBytes();
            unsent += p->socket->PendingBytes();
            busyOf[p->peer] = busyOf[p->peer] || p->busy;
            if (p->waiting) {
                waiting.push_back(p.get());
            }
        }
    }
    const auto quiet = [&](const Connection* c) {
        return !busyOf[c->peer] && unsentOf[c->peer] == 0 && !LeftRepliesUntaken(c->peer);
    };
    const auto key = [&](const Connection* c) { return std::make_tuple(!quiet(c), unsentOf[c->peer], c->sentBytes); };
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](const Connection* a, const Connection* b) { return key(a) < key(b); });
    for (Connection* c : waiting) {
        if (m_pool && m_inFlight >= m_limits.workers) {
            return;
        }
        if (c->gone || !c->waiting || !MayStart(quiet(c), unsent)) {
            continue;
        }
        if (PeerHasGone(c->socket->Fd())) {
            CloseNow(*c, "gone while its requests waited");
            continue;
        }
        c->waiting = false;
        c->RestartFrameClock(Now());
        TakeFrames(*c);
        if (!c->gone) {
            busyOf[c->peer] = busyOf[c->peer] || c->busy;
            unsentOf[c->peer] += c->socket->PendingBytes();
            unsent += c->socket->PendingBytes();
        }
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
    c.sentBytes += frame->size();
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
    CloseAfterReplies(c, oversized ? "oversized frame" : "bad frame");
}

void ServiceHost::CloseAfterReplies(Connection& c, const char* why) {
    if (c.gone || c.closing) {
        return;
    }
    if (c.refusal.empty()) {
        Write("client " + c.peer + " closed: " + why);
    }
    c.closing = true;
    c.alive->store(false);
    c.socket->CloseAfterSending();
}

void ServiceHost::CloseNow(Connection& c, const char* why) {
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
    c->alive->store(false);
    CountHeld(*c);
    if (c->refusal.empty()) {
        Write("client " + c->peer + " disconnected");
    }
    if (!m_sweeper) {
        return;
    }
    if (LiveConnections() < m_connectionCap) {
        SetAccepting(true);
    }
    EnforcePendingBudget();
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
        m_slowAddresses[slowest->peer] = Now();
        CloseNow(*slowest, "too slow taking its replies");
    }
}

void ServiceHost::Sweep() {
    const auto now = Now();
    for (auto it = m_slowAddresses.begin(); it != m_slowAddresses.end();) {
        it = now - it->second < kSlowAddressMemory ? std::next(it) : m_slowAddresses.erase(it);
    }
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (c->gone || c->closing) {
            continue;
        }
        if (!c->refusal.empty()) {
            if (now - c->connectedAt > m_limits.refusalWait) {
                CloseNow(*c, "over the cap of its address");
            }
            continue;
        }
        // Not read while held back, so its closing is looked for here: what it asked for is not served.
        if (c->HeldBack() && PeerHasGone(c->socket->Fd())) {
            CloseNow(*c, "gone while held back");
            continue;
        }
        const std::size_t unsent = c->socket->PendingBytes();
        if (unsent > 0) {
            WatchSending(*c, unsent, now);
            if (now - c->sendProgress > m_limits.sendStallLimit) {
                m_slowAddresses[c->peer] = now;
                CloseNow(*c, "takes no reply");
            }
            continue;
        }
        if (c->busy || c->waiting) {
            continue; // held back by us, not silent
        }
        const auto silent = now - c->lastByte;
        const auto frameAge = now - c->frameSince;
        const auto frameAllowed =
            m_limits.frameLimit +
            std::chrono::milliseconds(c->frameBytes * 1000 / std::max<std::size_t>(m_limits.frameRate, 1));
        // A first request that keeps coming at the frame rate is let finish; anything slower goes.
        const bool firstFrameDue =
            !c->framed && now - c->connectedAt > m_limits.firstFrameLimit &&
            (!c->parser.HasPartialFrame() ||
             static_cast<double>(c->frameBytes) <
                 static_cast<double>(m_limits.frameRate) * std::chrono::duration<double>(frameAge).count());
        if (firstFrameDue) {
            CloseAfterReplies(*c, "no request in time");
        } else if (c->parser.HasPartialFrame()) {
            if (frameAge > frameAllowed) {
                CloseAfterReplies(*c, "too slow over a frame");
            } else if (silent > m_limits.stallLimit && !c->overBudget) {
                CloseAfterReplies(*c, "stalled in a frame");
            }
        } else if (silent > m_limits.idleLimit) {
            CloseAfterReplies(*c, "idle");
        }
    }
    CutSlowReaders();
    if (m_pendingFullSince && m_pendingBytes > m_limits.maxPendingBytes &&
        now - *m_pendingFullSince > m_limits.pendingFullLimit) {
        Connection* largest = nullptr;
        for (const std::unique_ptr<Connection>& c : m_connections) {
            if (!c->gone && c->held > 0 && (largest == nullptr || c->held > largest->held)) {
                largest = c.get();
            }
        }
        if (largest != nullptr) {
            CloseNow(*largest, "holds the most of a full pending budget");
            m_pendingFullSince = now;
        }
    }
    // At the cap, a new client may take the place of one idle long enough.
    if (!m_accepting && m_listener && LiveConnections() >= m_connectionCap && Evictable(now) != nullptr) {
        SetAccepting(true);
    }
}

} // namespace wire
