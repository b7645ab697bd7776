#include "net/server/ServiceHost.h"

#include "net/server/HostConnection.h"
#include "net/server/LongPartMaker.h"
#include "net/server/NextRequest.h"
#include "net/server/ShortReply.h"
#include "net/server/WorkerPool.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <new>
#include <span>
#include <vector>

namespace wire {
namespace {

// Files the service needs besides its connections: the database and its journal, the log, the event
// loop's own.
constexpr std::size_t kSpareFiles = 64;
// After an accept failed for want of files or memory, the next try.
constexpr std::chrono::milliseconds kAcceptRetry{500};
// Clients over the cap of their address waiting for their refusal at once; more are closed without it.
constexpr std::size_t kMaxRefusing = 16;
// A frame of up to this much is read whatever the memory account holds: a short request always gets
// through (the most this costs over the bound is this much for each connection).
constexpr std::size_t kReadWhileFull = 256u << 10;
// The most of a long binary part one read puts in its place: few system calls for a long frame, and the
// event loop's turn stays short for the other clients.
constexpr std::size_t kPlacedPerRead = 1u << 20;
// Clients accepted in one turn of the event loop at most.
constexpr int kAcceptsPerTurn = 32;
// Threads that make the buffers of long binary parts; more frames wait for them in turn.
constexpr std::size_t kPartMakers = 2;

std::size_t WithinFileLimit(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const auto files = static_cast<std::size_t>(limit.rlim_cur);
    return std::min(wanted, files > kSpareFiles ? files - kSpareFiles : std::size_t{1});
}

} // namespace

ServiceHost::ServiceHost(Serve serve, HostLimits limits)
    : m_serve(std::move(serve)), m_limits(limits), m_allowed(net::HostSubnets()) {}

ServiceHost::ServiceHost(SimpleServe serve, HostLimits limits)
    : ServiceHost(Serve([serve = std::move(serve)](const Message& request, RequestControl&) { return serve(request); }),
                  limits) {}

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
    m_acceptFailing = false;
    m_stopping = false;
    m_stopped = false;
    AdmissionLimits rules;
    rules.workers = std::max<std::size_t>(m_limits.workers, 1);
    rules.maxWorkers = std::max(m_limits.maxWorkers, rules.workers);
    rules.maxConnections = WithinFileLimit(std::max<std::size_t>(m_limits.maxConnections, 1));
    rules.maxConnectionsPerAddress = m_limits.maxConnectionsPerAddress;
    rules.maxUnsentBytes = m_limits.maxUnsentBytes;
    m_admission = std::make_unique<Admission>(rules);
    m_account = std::make_shared<MemoryAccount>(m_limits.maxHeldBytes);
    m_waitingRoom.clear();
    m_sweeper = std::make_unique<QTimer>();
    QObject::connect(m_sweeper.get(), &QTimer::timeout, m_sweeper.get(), [this] { Sweep(); });
    m_sweeper->start(static_cast<int>(m_limits.sweepPeriod.count()));
    // Runs only while requests are served.
    m_longRequests = std::make_unique<LongRequestWatch>(
        [this](std::uint64_t id) {
            if (m_admission) {
                m_admission->Lengthen(id);
            }
        },
        [this] { Drain(); });
    // A worker for each address with nothing running, past maxWorkers too (the admission rules).
    m_pool = std::make_unique<WorkerPool>(std::max(rules.maxWorkers, rules.maxConnections));
    m_light = std::make_unique<WorkerPool>(1);
    m_partMaker = std::make_unique<LongPartMaker>(kPartMakers);
    Write("listening on " + ipv4 + ":" + std::to_string(m_port));
    Write("at most " + std::to_string(rules.maxConnections) + " clients at once, " +
          std::to_string(m_limits.maxConnectionsPerAddress) + " from one address");
    return true;
}

void ServiceHost::Stop() {
    const bool wasListening = (m_listener || m_stopping) && !m_stopped;
    m_stopping = true;
    m_listener.reset();
    for (const auto& [id, c] : m_connections) {
        if (c->control) {
            c->control->Cancel(kServiceStopping);
        }
    }
    // The requests being served end at once; their results go with the receiver.
    m_pool.reset();
    m_light.reset();
    m_partMaker.reset();
    m_inFlight = 0;
    m_connections.clear();
    m_admission.reset();
    m_unsentGauge->store(0);
    m_waitingRoom.clear();
    m_orphanBytes.clear();
    m_account.reset();
    m_refusing = 0;
    m_onStopped = nullptr;
    if (wasListening) {
        Write("stopped listening");
    }
    m_sweeper.reset();
    m_longRequests.reset();
    m_port = 0;
    m_stopping = false;
    m_stopped = true;
}

void ServiceHost::BeginStop(std::function<void()> done) {
    m_onStopped = std::move(done);
    if (m_stopped || !m_sweeper) {
        FinishStopIfDone(true);
        return;
    }
    if (m_stopping) {
        return; // done once the stop under way ends
    }
    m_stopping = true;
    m_flushOver = false;
    m_listener.reset();
    Write("stopping");
    for (const auto& [id, p] : m_connections) {
        Connection& c = *p;
        if (c.gone) {
            continue;
        }
        if (c.busy) {
            // Interrupted now, answered and closed once its worker is back.
            c.control->Cancel(kServiceStopping);
            continue;
        }
        if (c.held) {
            Answer(c, Message{c.held->command + 1, kServiceStopping, {}});
        }
        CloseAfterReplies(c, "the service stops");
    }
    QTimer::singleShot(m_limits.stopFlushLimit, m_sweeper.get(), [this] { FinishStopIfDone(true); });
    FinishStopIfDone(false);
}

void ServiceHost::FinishStopIfDone(bool flushOver) {
    if (!m_stopping && !m_stopped) {
        return;
    }
    m_flushOver = m_flushOver || flushOver;
    if (m_flushOver) {
        // Replies that have not left by now are not waited for.
        for (const auto& [id, c] : m_connections) {
            if (!c->gone && !c->busy) {
                CloseNow(*c, "the service stops");
            }
        }
    }
    const bool allGone =
        std::all_of(m_connections.begin(), m_connections.end(), [](const auto& entry) { return entry.second->gone; });
    if (m_inFlight > 0 || !allGone || !m_onStopped) {
        return;
    }
    // Every worker is back: joining them costs nothing now.
    m_pool.reset();
    m_light.reset();
    if (m_sweeper) {
        m_sweeper->stop();
        m_longRequests->Clear();
    }
    if (!m_stopped) {
        Write("stopped listening");
    }
    m_stopped = true;
    m_port = 0;
    std::function<void()> done = std::move(m_onStopped);
    m_onStopped = nullptr;
    const std::weak_ptr<int> token = m_token;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [token, done = std::move(done)] {
            if (!token.expired()) {
                done();
            }
        },
        Qt::QueuedConnection);
}

ServiceHost::Connection* ServiceHost::Find(std::uint64_t id) const {
    const auto it = m_connections.find(id);
    return it == m_connections.end() || it->second->gone ? nullptr : it->second.get();
}

void ServiceHost::OnAcceptable() {
    const int listenFd = m_listener->GetSocket().Fd();
    // A crowd arriving at once is taken a part at a time: the loop turns to its clients between the parts
    // (the listener stays readable until every one is taken).
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        net::Socket socket = net::AcceptTcp(m_listener->GetSocket());
        if (!socket.IsValid()) {
            // A client still waiting after a failed accept means the accept cannot be done now (no file or
            // memory left): trying again at once would only spin.
            if (net::WaitReadable(listenFd, std::chrono::milliseconds(0))) {
                if (!m_acceptFailing) {
                    Write("cannot accept clients now: no file or memory left");
                    m_acceptFailing = true;
                }
                m_listener->SetAccepting(false);
                QTimer::singleShot(kAcceptRetry, m_sweeper.get(), [this] {
                    if (m_listener) {
                        m_listener->SetAccepting(true);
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
        const Admission::Arrival arrival = m_admission->Arrive(peer);
        if (arrival.overAddressCap) {
            const std::string cap = std::to_string(m_limits.maxConnectionsPerAddress);
            Write("refused " + peer + ": " + cap + " connections from it already");
            if (m_refusing < kMaxRefusing) {
                Admit(std::move(socket), peer, std::string(kOverConnectionCap) + "：同一地址最多" + cap + "个连接");
            }
            continue;
        }
        if (arrival.evict) {
            // At the cap the address holding the most connections gives its idlest up, whatever it does.
            if (Connection* victim = Find(*arrival.evict)) {
                CloseNow(*victim, "its place taken by a new client");
            }
        }
        Admit(std::move(socket), peer, {});
    }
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
    c->socket->SetPlaceHandlers([c] { return c->parser.Room(kPlacedPerRead); },
                                [this, c](std::size_t size) { OnPlaced(*c, size); });
    c->socket->SetClosedHandler([this, c] { Remove(c); });
    c->socket->SetDrainedHandler([this, c] {
        CountUnsent(*c);
        c->RestartFrameClock(Now());
        TakeFrames(*c);
        GrantRoom();
        Drain();
    });
    c->socket->SetProgressHandler([this, c] {
        CountUnsent(*c);
        GrantRoom();
        Drain();
    });
    m_connections.emplace(c->id, std::move(connection));
    if (c->refusal.empty()) {
        m_admission->Add(c->id, peer, now);
        Write("client " + peer + " connected");
    } else {
        ++m_refusing;
    }
}

void ServiceHost::NoteArrival(Connection& c, std::size_t size) {
    const auto now = Now();
    if (!c.parser.HasPartialFrame()) {
        c.RestartFrameClock(now);
    }
    c.lastByte = now;
    c.frameBytes += size;
    if (c.refusal.empty()) {
        m_admission->Touch(c.id, now);
    }
}

void ServiceHost::OnPlaced(Connection& c, std::size_t size) {
    c.parser.Placed(size);
    if (size == 0) {
        return;
    }
    // Its room was counted when its header came; no frame ends here (its checksum comes through OnBytes).
    NoteArrival(c, size);
    CountHeld(c);
    UpdateReading(c);
}

void ServiceHost::OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size) {
    NoteArrival(c, size);
    const bool waited = c.waitingRoom;
    try {
        c.parser.Feed(bytes, size);
        CountHeld(c);
        TakeFrames(c);
    } catch (const std::bad_alloc&) {
        // The one connection goes, the service stays.
        CloseNow(c, "out of memory for its frame");
    }
    if (!c.gone) {
        if (!waited && c.waitingRoom && m_account && m_account->Held() + RoomWanted(c) <= m_account->Bound()) {
            // In line behind others that do not fit where it does.
            GrantRoom();
        }
        UpdateReading(c);
    }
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
    // One request at a time per connection: the next is taken once the reply before it has left.
    while (!c.gone && !c.closing && !c.busy && !c.held && !m_stopping && c.socket->PendingBytes() == 0) {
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
        const Lane lane = LaneOf(request.command);
        c.held = std::move(request);
        m_admission->Want(c.id, lane);
        // Read just now: its client was there a moment ago, no need to ask the system again.
        c.justTaken = true;
        Drain();
        c.justTaken = false;
    }
    if (!c.gone) {
        CountHeld(c);
        UpdateReading(c);
    }
}

void ServiceHost::Dispatch(Connection& c, const Admission::Start& start) {
    c.busy = true;
    ++m_inFlight;
    const std::uint64_t id = c.id;
    auto control = std::make_shared<RequestControl>(start.replyAllowance, m_unsentGauge);
    control->SetAccount(m_account);
    c.control = control;
    m_longRequests->Began(c.id, control);
    auto request = std::make_shared<Message>(std::move(*c.held));
    c.held.reset();
    // Its bytes count until its worker is back, whatever becomes of its connection meanwhile.
    c.serving = request->binary.size();
    CountHeld(c);
    QObject* loop = m_sweeper.get();
    WorkerPool& lane = start.lane == Lane::Light ? *m_light : *m_pool;
    // Its worker may read the connection itself only while the loop holds none of its bytes, and a large
    // request's bytes count as served until the loop has the connection back. On a busy host a worker waiting
    // on one client's next request keeps a place the others are about to want: it stays only while at least
    // half the kept workers are free.
    const bool stay = start.lane == Lane::Database && !c.parser.HasPartialFrame() && c.serving <= kNextRequestRead &&
                      m_limits.nextRequestWait.count() > 0 &&
                      m_admission->Running() <= std::max<std::size_t>(m_limits.workers / 2, 1);
    lane.Post([this, id, control, loop, request, stay, sender = c.socket->Sender()] {
        auto served = std::make_shared<ServedReply>();
        bool outOfMemory = false;
        if (!control->Cancelled()) {
            control->RunningOnThisThread();
            outOfMemory = !ServeOne(*request, *control, *sender, *served);
            if (stay && !outOfMemory) {
                request->binary = Bytes();
                outOfMemory = !ServeWhatFollows(*control, *sender, *served);
            }
            if (control->Finished()) {
                WorkerPool::RetireThisThread();
            }
        } else if (!control->Why().empty()) {
            // Called off before it began: nothing was done, and its client is told why.
            served->message = Message{request->command + 1, control->Why(), {}};
        }
        request->binary = Bytes(); // the request's bytes go before its reply is sent
        QMetaObject::invokeMethod(
            loop,
            [this, id, control, served, outOfMemory] {
                OnServed(id, std::move(*served), outOfMemory);
                // Queued (or dropped): the memory its building took counts as unsent from now on.
                control->Sent();
                GrantRoom();
            },
            Qt::QueuedConnection);
    });
}

bool ServiceHost::ServeOne(const Message& request, RequestControl& control, net::DirectSender& sender,
                           ServedReply& served) {
    try {
        if (std::optional<Message> reply = m_serve(request, control)) {
            served = SendShortReply(sender, std::move(*reply), [&control] { control.ReplyLeaving(); });
            if (!served.rest.empty()) {
                control.ReplyLeftInPart();
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool ServiceHost::ServeWhatFollows(RequestControl& control, net::DirectSender& sender, ServedReply& served) {
    // Made by the first stay of each thread: a buffer in every thread's own storage would cost each of them
    // its pages whether it ever stays or not.
    thread_local std::vector<std::uint8_t> room(kNextRequestRead);
    for (std::size_t n = 0; n < kMostServedInStay; ++n) {
        const bool sentWhole = served.encoded && served.rest.empty() && !served.message;
        if (!sentWhole || control.Cancelled() || control.Lowered() || m_waiting.IsSet()) {
            return true;
        }
        const std::size_t size = WaitForNextRequest(control, sender, room, m_waiting.Fd(), m_limits.nextRequestWait);
        if (size == 0) {
            return true;
        }
        const std::span<const std::uint8_t> bytes(room.data(), size);
        std::optional<Message> next = WholeDatabaseRequest(bytes);
        if (!next || m_waiting.IsSet() || control.Cancelled()) {
            served.unread.assign(bytes.begin(), bytes.end());
            return true;
        }
        // The reply before has left whole: the memory it took goes back before the next is built.
        control.Sent();
        control.ServingNext();
        served = ServedReply{};
        if (!ServeOne(*next, control, sender, served)) {
            return false;
        }
    }
    return true;
}

void ServiceHost::OnServed(std::uint64_t id, ServedReply served, bool outOfMemory) {
    --m_inFlight;
    if (const auto orphan = m_orphanBytes.find(id); orphan != m_orphanBytes.end()) {
        if (m_account) {
            m_account->GiveBack(orphan->second);
        }
        m_orphanBytes.erase(orphan);
    }
    if (m_longRequests) {
        m_longRequests->Ended(id);
    }
    if (m_admission) {
        m_admission->Done(id);
    }
    Connection* c = Find(id);
    if (c == nullptr || c->closing) {
        Drain();
        FinishStopIfDone(false);
        return;
    }
    c->busy = false;
    c->control.reset();
    c->serving = 0;
    CountHeld(*c);
    c->lastDone = Now();
    m_admission->Touch(id, c->lastDone);
    const bool sentWhole = served.encoded && served.rest.empty();
    if (outOfMemory) {
        CloseNow(*c, "out of memory for its reply");
    } else if (!sentWhole && c->PeerHasGone()) {
        CloseNow(*c, "gone before its reply");
    } else {
        try {
            if (served.message) {
                Answer(*c, std::move(*served.message));
            } else if (!sentWhole) {
                SendReplyBytes(*c, std::move(served.rest));
            }
        } catch (const std::bad_alloc&) {
            CloseNow(*c, "out of memory for its reply");
        }
    }
    if (m_stopping) {
        if (!c->gone) {
            CloseAfterReplies(*c, "the service stops");
        }
        FinishStopIfDone(false);
        return;
    }
    if (!c->gone && c->socket->PendingBytes() == 0) {
        // Nothing to wait for: its next request goes on now rather than when a reply has left.
        c->RestartFrameClock(Now());
        TakeFrames(*c);
    }
    if (!c->gone && !served.unread.empty()) {
        OnBytes(*c, served.unread.data(), served.unread.size());
    }
    Drain();
}

void ServiceHost::Drain() {
    if (!m_admission || m_stopping) {
        return;
    }
    while (const std::optional<Admission::Start> start = m_admission->Next()) {
        Connection* c = Find(start->id);
        if (c == nullptr || !c->held) {
            m_admission->Done(start->id);
            continue;
        }
        if (!c->justTaken && c->PeerHasGone()) {
            m_admission->Done(start->id);
            CloseNow(*c, "gone while its requests waited");
            continue;
        }
        c->RestartFrameClock(Now());
        Dispatch(*c, *start);
        UpdateReading(*c);
    }
    NoteWaiting();
}

void ServiceHost::NoteWaiting() {
    m_waiting.Set((m_admission && m_admission->AnyWaiting()) || !m_waitingRoom.empty());
}

void ServiceHost::UpdateReading(Connection& c) {
    if (!c.gone && !c.closing) {
        MakePartAway(c);
        if (!c.gone) {
            c.socket->PauseReading(c.HeldBack());
        }
    }
}

void ServiceHost::CountHeld(Connection& c) {
    if (!m_account) {
        return;
    }
    std::size_t held = 0;
    if (!c.gone) {
        const std::size_t declared = c.parser.PartialFrameSize();
        if (declared == 0) {
            c.reserved = 0;
        } else if (declared > kReadWhileFull && c.reserved < declared && !c.waitingRoom) {
            // A frame on its way has its room before it is read on; none waits ahead of it.
            const std::size_t others = (c.held ? c.held->binary.size() : 0) + c.serving;
            const std::size_t wanted = declared + others;
            if (m_waitingRoom.empty() && (wanted <= c.counted || m_account->TryTake(wanted - c.counted))) {
                c.counted = std::max(c.counted, wanted);
                c.reserved = declared;
                c.grantedAt = Now();
                c.grantedBytes = c.parser.BufferedBytes();
            } else {
                c.waitingRoom = true;
                c.waitingSince = Now();
                m_waitingRoom.push_back(c.id);
                NoteWaiting();
            }
        }
        held = std::max(c.parser.BufferedBytes(), c.reserved) + (c.held ? c.held->binary.size() : 0) + c.serving;
    }
    if (held > c.counted) {
        // Bytes already in: they count whatever the bound.
        m_account->Take(held - c.counted);
    } else if (held < c.counted) {
        m_account->GiveBack(c.counted - held);
    }
    c.counted = held;
}

void ServiceHost::CountUnsent(Connection& c) {
    if (c.gone) {
        return;
    }
    const std::size_t unsent = c.socket->PendingBytes();
    if (m_account) {
        if (unsent > c.unsentCounted) {
            m_account->Take(unsent - c.unsentCounted);
        } else {
            m_account->GiveBack(c.unsentCounted - unsent);
        }
        c.unsentCounted = unsent;
    }
    if (m_admission && c.refusal.empty()) {
        m_admission->SetUnsent(c.id, unsent);
        m_unsentGauge->store(m_admission->Unsent());
    }
}

void ServiceHost::Answer(Connection& c, Message reply) {
    std::string error;
    const int command = reply.command;
    // A large reply goes out in its parts: its binary part is never copied into a frame of its own.
    std::optional<std::array<Bytes, 3>> parts = EncodeMessageParts(std::move(reply), error);
    if (!parts) {
        parts = EncodeMessageParts(Message{command, error, {}}, error);
    }
    if (!parts || c.gone) {
        return;
    }
    SendReplyBytes(c,
                   std::vector<Bytes>(std::make_move_iterator(parts->begin()), std::make_move_iterator(parts->end())));
}

void ServiceHost::SendReplyBytes(Connection& c, std::vector<Bytes> parts) {
    const bool wasIdle = c.socket->PendingBytes() == 0;
    c.socket->Send(std::move(parts));
    if (c.gone) {
        return;
    }
    CountUnsent(c);
    if (wasIdle) {
        c.BeginSending(Now());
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
    if (c.control) {
        c.control->Cancel({});
    }
    FreeFrameOnItsWay(c);
    CountHeld(c);
    if (c.held) {
        // Its waiting request goes now; its place and its unsent replies count until they have left.
        if (m_partMaker) {
            m_partMaker->Free(std::move(c.held->binary));
        }
        c.held.reset();
        CountHeld(c);
        if (m_admission && c.refusal.empty()) {
            m_admission->Withdraw(c.id);
        }
    }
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
    // Only what held room lets the line for room move on.
    const bool heldRoom = c->counted > 0 || c->unsentCounted > 0;
    if (c->control) {
        // A client that has gone has nothing more done for it: its statement stops.
        c->control->Cancel({});
    }
    FreeFrameOnItsWay(*c);
    if (c->held && m_partMaker) {
        m_partMaker->Free(std::move(c->held->binary));
    }
    // Its bytes leave the account with it; those of a request still on a worker count until it is back.
    const std::size_t serving = c->serving;
    c->serving = 0;
    c->waitingRoom = false;
    CountHeld(*c);
    if (m_account) {
        m_account->GiveBack(c->unsentCounted);
        c->unsentCounted = 0;
        if (serving > 0) {
            m_account->Take(serving);
            m_orphanBytes.emplace(c->id, serving);
        }
    }
    if (c->refusal.empty()) {
        if (m_admission) {
            m_admission->Remove(c->id);
            m_unsentGauge->store(m_admission->Unsent());
        }
        Write("client " + c->peer + " disconnected");
    } else {
        --m_refusing;
    }
    if (!m_sweeper) {
        return;
    }
    // The socket that told us may still be on the call stack: the record goes once the loop is back, and
    // what waited for its place or its unsent bytes goes on then.
    const std::uint64_t id = c->id;
    QTimer::singleShot(0, m_sweeper.get(), [this, id, heldRoom] {
        m_connections.erase(id);
        if (heldRoom) {
            GrantRoom();
        }
        Drain();
        if (m_stopping) {
            FinishStopIfDone(false);
        }
    });
}

void ServiceHost::CutSlowReaders() {
    if (m_admission->Unsent() <= m_limits.maxUnsentBytes) {
        return;
    }
    std::vector<Admission::Sending> sending;
    for (const auto& [id, c] : m_connections) {
        if (!c->gone && c->socket->PendingBytes() > 0) {
            sending.push_back({id, c->socket->PendingBytes(), c->slowReader, c->sendProgress});
        }
    }
    for (const Admission::Id id : m_admission->SlowReadersToCut(std::move(sending))) {
        if (Connection* c = Find(id)) {
            m_admission->MarkSlow(c->peer, Now());
            CloseNow(*c, "too slow taking its replies");
        }
    }
}

void ServiceHost::Sweep() {
    if (!m_admission) {
        return;
    }
    const auto now = Now();
    m_admission->Expire(now);
    const ConnectionSweep rules(m_limits);
    for (const auto& [id, p] : m_connections) {
        Connection* c = p.get();
        if (c->gone) {
            continue;
        }
        if (!c->closing && c->refusal.empty()) {
            CountUnsent(*c);
        }
        const ConnectionSweep::Step step = rules.Judge(*c, now);
        switch (step.act) {
        case ConnectionSweep::Act::Keep:
            break;
        case ConnectionSweep::Act::CloseAfterReplies:
            CloseAfterReplies(*c, step.why);
            break;
        case ConnectionSweep::Act::CloseSlowReader:
            m_admission->MarkSlow(c->peer, now);
            CloseNow(*c, step.why);
            break;
        case ConnectionSweep::Act::CloseNow:
            CloseNow(*c, step.why);
            break;
        }
    }
    CutSlowReaders();
    JudgeRoom(now);
    GrantRoom();
    Drain();
}

} // namespace wire
