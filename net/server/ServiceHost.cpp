#include "net/server/ServiceHost.h"

#include <QTimer>

namespace wire {

struct ServiceHost::Connection {
    std::string peer;
    std::unique_ptr<net::AsyncSocket> socket;
    FrameParser parser;
    std::chrono::steady_clock::time_point lastByte;
    bool gone = false;

    explicit Connection(std::size_t maxBinary) : parser(maxBinary) {}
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
    m_sweeper = std::make_unique<QTimer>();
    QObject::connect(m_sweeper.get(), &QTimer::timeout, m_sweeper.get(), [this] { Sweep(); });
    m_sweeper->start(static_cast<int>(m_limits.sweepPeriod.count()));
    Write("listening on " + ipv4 + ":" + std::to_string(m_port));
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

void ServiceHost::OnAcceptable() {
    for (;;) {
        net::Socket socket = net::AcceptTcp(m_listener->GetSocket());
        if (!socket.IsValid()) {
            return;
        }
        const std::string peer = net::PeerIpv4(socket.Fd());
        if (!net::IsAllowed(m_allowed, peer)) {
            Write("refused " + (peer.empty() ? std::string("an unknown peer") : peer));
            continue;
        }
        auto connection = std::make_unique<Connection>(m_limits.maxRequestBinary);
        Connection* c = connection.get();
        c->peer = peer;
        c->lastByte = Now();
        c->socket = std::make_unique<net::AsyncSocket>(std::move(socket));
        c->socket->SetReadHandler([this, c](const std::uint8_t* bytes, std::size_t size) { OnBytes(*c, bytes, size); });
        c->socket->SetClosedHandler([this, c] { Remove(c); });
        c->socket->SetDrainedHandler([this, c] {
            c->socket->PauseReading(false);
            TakeFrames(*c);
        });
        m_connections.push_back(std::move(connection));
        Write("client " + peer + " connected");
    }
}

void ServiceHost::OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size) {
    c.lastByte = Now();
    c.parser.Feed(bytes, size);
    TakeFrames(c);
}

void ServiceHost::TakeFrames(Connection& c) {
    // One request at a time per connection: the next waits until the reply before it has left.
    while (!c.gone && c.socket->PendingBytes() == 0) {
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
    if (!c.gone && c.socket->PendingBytes() > 0) {
        c.socket->PauseReading(true);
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
    if (frame && !c.gone) {
        c.socket->Send(std::move(*frame));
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

void ServiceHost::Remove(Connection* c) {
    if (c->gone) {
        return;
    }
    c->gone = true;
    Write("client " + c->peer + " disconnected");
    if (!m_sweeper) {
        return;
    }
    // The socket that told us may still be on the call stack: the record goes once the loop is back.
    QTimer::singleShot(0, m_sweeper.get(), [this, c] {
        m_connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
    });
}

void ServiceHost::Sweep() {
    const auto now = Now();
    for (const std::unique_ptr<Connection>& c : m_connections) {
        if (c->gone) {
            continue;
        }
        const auto silent = now - c->lastByte;
        if (c->parser.HasPartialFrame() && silent > m_limits.stallLimit) {
            Drop(*c, "stalled in a frame");
        } else if (silent > m_limits.idleLimit) {
            Drop(*c, "idle");
        }
    }
}

} // namespace wire
