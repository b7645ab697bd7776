// The client role's connection: the connect worker, the socket's events while no request waits, and the
// exchange of one request with its reply.
#include "net/channel/CDataChannel.h"

#include "net/wire/RecordRequest.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

CDataChannel::CDataChannel() : m_context(std::make_unique<QObject>()), m_guard({}) {}

CDataChannel::~CDataChannel() {
    StopConnectThread();
    m_notifier.reset();
    m_hSocket.Close();
    StopListen();
}

bool CDataChannel::Connect(ChannelOwner* owner, std::string ip, int port) {
    m_pOwner = owner;
    m_strSocketIP = std::move(ip);
    m_iSocketPort = port;
    StartConnectThread(m_strSocketIP, m_iSocketPort);
    return true;
}

bool CDataChannel::IsConnectThreadRunning() const {
    return m_connectRunning.load();
}

void CDataChannel::StartConnectThread(const std::string& ip, int port) {
    if (m_bConnected.load() || IsConnectThreadRunning()) {
        return;
    }
    if (m_connectThread.joinable()) {
        m_connectThread.join();
    }
    const unsigned attempt = ++m_attempt;
    m_cancelConnect = std::make_shared<std::atomic<bool>>(false);
    m_connectRunning = true;
    QPointer<QObject> context(m_context.get());
    m_connectThread = std::thread([this, ip, port, attempt, cancel = m_cancelConnect, context] {
        auto socket = std::make_shared<net::Socket>(net::ConnectTcp(ip, port, kConnectTimeout, cancel.get()));
        if (!cancel->load() && context) {
            QMetaObject::invokeMethod(
                context.data(), [this, attempt, socket] { OnConnectResult(attempt, socket); }, Qt::QueuedConnection);
        }
        m_connectRunning = false;
    });
}

void CDataChannel::StopConnectThread() {
    if (m_cancelConnect) {
        m_cancelConnect->store(true);
    }
    if (m_connectThread.joinable()) {
        m_connectThread.join();
    }
    m_connectRunning = false;
}

void CDataChannel::OnConnectResult(unsigned attempt, std::shared_ptr<net::Socket> socket) {
    if (attempt != m_attempt || m_bConnected.load()) {
        return; // an attempt that was given up
    }
    if (!socket->IsValid()) {
        if (m_pOwner != nullptr) {
            m_pOwner->OnServerConnectFailed();
        }
        return;
    }
    m_hSocket = std::move(*socket);
    m_serviceVersion = 0;
    m_parser = std::make_unique<wire::FrameParser>(m_maxReply);
    m_notifier = std::make_unique<QSocketNotifier>(m_hSocket.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { OnReadable(); });
    m_bConnected = true;
    if (m_pOwner != nullptr) {
        m_pOwner->OnServerConnected();
    }
}

void CDataChannel::Disconnect() {
    if (!m_bConnected.load()) {
        return;
    }
    StopConnectThread();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    m_hSocket.Close();
    m_parser.reset();
    m_serviceVersion = 0;
    m_bConnected = false;
}

void CDataChannel::NotifyDisconnected() {
    QPointer<QObject> context(m_context.get());
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (m_pOwner != nullptr) {
                m_pOwner->OnServerDisconnected();
            }
        },
        Qt::QueuedConnection);
}

void CDataChannel::OnReadable() {
    if (!m_bConnected.load()) {
        return;
    }
    std::uint8_t buffer[kReadChunk];
    const long n = net::ReadSome(m_hSocket.Fd(), buffer, sizeof buffer);
    if (n == net::kWouldBlock) {
        return;
    }
    if (n > 0) {
        // Nothing is outstanding: whatever arrives now answers no request and is dropped.
        m_parser->Feed(buffer, static_cast<std::size_t>(n));
        while (m_parser->Next()) {
        }
        if (!m_parser->Broken()) {
            return;
        }
    }
    Disconnect();
    NotifyDisconnected();
}

bool CDataChannel::SendAll(const wire::Bytes& frame) {
    if (!m_bConnected.load()) {
        return false;
    }
    std::size_t sent = 0;
    int stalls = 0;
    while (sent < frame.size()) {
        if (!net::WaitWritable(m_hSocket.Fd(), kSendStall)) {
            if (++stalls > kMaxSendStalls) {
                return false;
            }
            continue;
        }
        const long n = net::WriteSome(m_hSocket.Fd(), frame.data() + sent, frame.size() - sent);
        if (n == net::kIoError) {
            return false;
        }
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            stalls = 0;
        }
    }
    return true;
}

CDataChannel::Outcome CDataChannel::Exchange(const wire::Message& request, std::chrono::milliseconds timeout,
                                             wire::Message& reply) {
    // A request no frame can carry is refused here; the connection is not to blame.
    if (request.binary.size() > m_maxRequest) {
        m_strUnsendable = wire::kOversizedReply;
        return Outcome::Unsendable;
    }
    const std::optional<wire::Bytes> frame = wire::EncodeMessage(request, m_strUnsendable);
    if (!frame) {
        return Outcome::Unsendable;
    }
    if (!SendAll(*frame)) {
        return Outcome::SendFailed;
    }
    const int expected = request.command + 1;
    return Await(expected, expected, std::chrono::steady_clock::now() + timeout, reply);
}

CDataChannel::Outcome CDataChannel::Await(int command, int other, std::chrono::steady_clock::time_point deadline,
                                          wire::Message& reply) {
    std::uint8_t buffer[kReadChunk];
    for (;;) {
        while (std::optional<wire::FrameParser::Event> event = m_parser->Next()) {
            using Kind = wire::FrameParser::Event::Kind;
            if (event->kind == Kind::BadMagic || event->kind == Kind::Oversized) {
                return Outcome::Lost;
            }
            // Only the reply to this request counts; anything else is dropped.
            const std::optional<int> got = wire::CommandOf(event->text);
            if (got != command && got != other) {
                continue;
            }
            if (event->kind == Kind::BadCrc) {
                return Outcome::Corrupted;
            }
            if (wire::DecodeMessage(event->text, std::move(event->binary), reply) != wire::DecodeResult::Ok) {
                return Outcome::NotGbk;
            }
            return Outcome::Replied;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !net::WaitReadable(m_hSocket.Fd(), left)) {
            return Outcome::TimedOut;
        }
        const long n = net::ReadSome(m_hSocket.Fd(), buffer, sizeof buffer);
        if (n == net::kWouldBlock) {
            continue;
        }
        if (n <= 0) {
            return Outcome::Lost;
        }
        m_parser->Feed(buffer, static_cast<std::size_t>(n));
    }
}

CDataChannel::Outcome CDataChannel::AskServiceVersion() {
    if (m_serviceVersion != 0) {
        return Outcome::Replied;
    }
    // The empty query goes with the question: a service of version 1 answers only that.
    std::optional<wire::Bytes> frames =
        wire::EncodeMessage(wire::Message{wire::kServiceVersion, {}, {}}, m_strUnsendable);
    const std::optional<wire::Bytes> query =
        wire::EncodeMessage(wire::Message{wire::kQueryValue, {}, {}}, m_strUnsendable);
    if (!frames || !query) {
        return Outcome::Unsendable;
    }
    frames->insert(frames->end(), query->begin(), query->end());
    if (!SendAll(*frames)) {
        return Outcome::SendFailed;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_replyTimeout;
    wire::Message reply;
    Outcome outcome = Await(wire::kServiceVersionReply, wire::kQueryValueReply, deadline, reply);
    if (outcome != Outcome::Replied) {
        return outcome;
    }
    if (reply.command == wire::kQueryValueReply) {
        m_serviceVersion = 1;
        return outcome;
    }
    const int version = std::max(wire::ParseProtocolVersion(reply.argument).value_or(1), 1);
    // The answer to the empty query is still to come; taken now, it can answer nothing later.
    outcome = Await(wire::kQueryValueReply, wire::kQueryValueReply, deadline, reply);
    if (outcome == Outcome::Replied) {
        m_serviceVersion = version;
    }
    return outcome;
}

void CDataChannel::AfterFailure(Outcome outcome, bool setsError) {
    switch (outcome) {
    case Outcome::Replied:
        return;
    case Outcome::Unsendable:
        m_strStatus = m_strUnsendable;
        break;
    case Outcome::SendFailed:
        m_strStatus = wire::kSendFailed;
        break;
    case Outcome::TimedOut:
        m_strStatus = wire::kTimedOut;
        break;
    case Outcome::Lost:
        m_strStatus = wire::kConnectionLost;
        break;
    case Outcome::Corrupted:
        m_strStatus = wire::kCrcStatus;
        break;
    case Outcome::NotGbk:
        m_strStatus = wire::kNotGbkReply;
        break;
    }
    if (setsError) {
        m_strError = m_strStatus;
    }
    if (outcome == Outcome::Unsendable || outcome == Outcome::Corrupted || outcome == Outcome::NotGbk) {
        return; // the stream is still in step
    }
    if (outcome == Outcome::Lost && m_bConnected.load()) {
        Disconnect();
        NotifyDisconnected();
        return;
    }
    Disconnect();
    StartConnectThread(m_strSocketIP, m_iSocketPort);
}
