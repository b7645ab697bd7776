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
constexpr const char* kRequestPending = "上一个请求尚未得到服务器响应";

} // namespace

CDataChannel::CDataChannel() : m_context(std::make_unique<QObject>()), m_guard({}) {}

CDataChannel::~CDataChannel() {
    StopConnectThread();
    m_notifier.reset();
    m_hSocket.Close();
    StopListen();
}

bool CDataChannel::Connect(ChannelOwner& owner, std::string ip, int port) {
    m_pOwner = &owner;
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
    {
        const std::lock_guard<std::mutex> lock(m_addressLock);
        m_connectedAddress = {m_strSocketIP, m_iSocketPort};
    }
    m_serviceVersion = 0;
    m_parser = std::make_unique<wire::FrameParser>(m_maxReply);
    m_notifier = std::make_unique<QSocketNotifier>(m_hSocket.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { OnReadable(); });
    m_bConnected = true;
    if (m_pOwner != nullptr) {
        m_pOwner->OnServerConnected();
    }
}

std::pair<std::string, int> CDataChannel::ConnectedAddress() const {
    const std::lock_guard<std::mutex> lock(m_addressLock);
    return m_connectedAddress;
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

// One request on its way: what is sent of its frame, and the reply it waits for.
struct CDataChannel::Transfer {
    wire::FrameBytes frame;
    std::size_t sent = 0;
    int expected = 0;
    int other = 0; // a second reply that also ends the wait
    std::chrono::milliseconds timeout{};
    std::chrono::steady_clock::time_point deadline; // once the frame is sent
    std::chrono::steady_clock::time_point lastSent;
    std::optional<Outcome> outcome;
};

bool CDataChannel::Advance(Transfer& transfer, wire::Message& reply, std::chrono::steady_clock::time_point until,
                           ui::WorkMonitor* monitor) {
    // Between two slices the window catches up; a slice is short while it does.
    const auto slice = monitor != nullptr ? kWaitSlice : std::chrono::milliseconds::max();
    auto waitFor = [&](std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end, until) -
                                                                                std::chrono::steady_clock::now());
        return std::max(std::chrono::milliseconds(0), std::min(left, slice));
    };
    std::uint8_t buffer[kReadChunk];
    while (!transfer.outcome) {
        if (monitor != nullptr) {
            monitor->Tick();
        }
        if (!m_bConnected.load()) {
            return Finish(transfer, transfer.sent < transfer.frame.Size() ? Outcome::SendFailed : Outcome::Lost);
        }
        const auto now = std::chrono::steady_clock::now();
        if (transfer.sent < transfer.frame.Size()) {
            // A peer that takes nothing for this long is given up.
            const auto giveUp = transfer.lastSent + kSendStall * (kMaxSendStalls + 1);
            if (now >= giveUp) {
                return Finish(transfer, Outcome::SendFailed);
            }
            if (now >= until) {
                return false;
            }
            if (!net::WaitWritable(m_hSocket.Fd(), waitFor(giveUp))) {
                continue;
            }
            const auto [piece, left] = transfer.frame.From(transfer.sent);
            const long n = net::WriteSome(m_hSocket.Fd(), piece, left);
            if (n == net::kIoError) {
                return Finish(transfer, Outcome::SendFailed);
            }
            if (n > 0) {
                transfer.sent += static_cast<std::size_t>(n);
                transfer.lastSent = std::chrono::steady_clock::now();
                transfer.deadline = transfer.lastSent + transfer.timeout;
            }
            continue;
        }
        while (std::optional<wire::FrameParser::Event> event = m_parser->Next()) {
            using Kind = wire::FrameParser::Event::Kind;
            if (event->kind == Kind::BadMagic || event->kind == Kind::Oversized) {
                return Finish(transfer, Outcome::Lost);
            }
            // Only the reply to this request counts; anything else is dropped.
            const std::optional<int> got = wire::CommandOf(event->text);
            if (got != transfer.expected && got != transfer.other) {
                continue;
            }
            if (event->kind == Kind::BadCrc) {
                return Finish(transfer, Outcome::Corrupted);
            }
            if (wire::DecodeMessage(event->text, std::move(event->binary), reply) != wire::DecodeResult::Ok) {
                return Finish(transfer, Outcome::NotGbk);
            }
            // The service had no room for this connection and says which cap it met; it closes it.
            if (reply.argument.rfind(wire::kOverConnectionCap, 0) == 0) {
                m_strStatus = reply.argument;
                return Finish(transfer, Outcome::Refused);
            }
            return Finish(transfer, Outcome::Replied);
        }
        if (now >= transfer.deadline) {
            return Finish(transfer, Outcome::TimedOut);
        }
        if (now >= until) {
            return false;
        }
        if (!net::WaitReadable(m_hSocket.Fd(), waitFor(transfer.deadline))) {
            continue;
        }
        const long n = net::ReadSome(m_hSocket.Fd(), buffer, sizeof buffer);
        if (n == net::kWouldBlock) {
            continue;
        }
        if (n <= 0) {
            return Finish(transfer, Outcome::Lost);
        }
        m_parser->Feed(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool CDataChannel::Finish(Transfer& transfer, Outcome outcome) {
    transfer.outcome = outcome;
    return true;
}

CDataChannel::Outcome CDataChannel::Exchange(const wire::Message& request, std::chrono::milliseconds timeout,
                                             wire::Message& reply) {
    // A request no frame can carry is refused here; the connection is not to blame.
    if (request.binary.size() > m_maxRequest) {
        m_strUnsendable = wire::kOversizedReply;
        return Outcome::Unsendable;
    }
    std::optional<wire::Bytes> frame = wire::EncodeMessage(request, m_strUnsendable);
    if (!frame) {
        return Outcome::Unsendable;
    }
    return ExchangeFrame(wire::FrameBytes(std::move(*frame)), request.command, timeout, reply);
}

CDataChannel::Outcome CDataChannel::ExchangeFrame(wire::FrameBytes frame, int command,
                                                  std::chrono::milliseconds timeout, wire::Message& reply) {
    // A request made while the window thread waits for another (a timer that fired meanwhile) would take
    // the other's reply or lose its own: it is refused.
    if (m_bExchanging) {
        m_strUnsendable = kRequestPending;
        return Outcome::Unsendable;
    }
    if (!m_bConnected.load()) {
        return Outcome::SendFailed;
    }
    Transfer transfer;
    transfer.frame = std::move(frame);
    transfer.expected = command + 1;
    transfer.other = transfer.expected;
    transfer.timeout = timeout;
    return Carry(transfer, reply);
}

CDataChannel::Outcome CDataChannel::Carry(Transfer& transfer, wire::Message& reply) {
    // Connected only through Connect, which stores the owner.
    if (!m_bConnected.load() || m_pOwner == nullptr) {
        return Outcome::SendFailed;
    }
    m_bExchanging = true;
    // Bytes that arrive meanwhile are this request's, not the idle socket's.
    if (m_notifier) {
        m_notifier->setEnabled(false);
    }
    const auto start = std::chrono::steady_clock::now();
    transfer.lastSent = start;
    transfer.deadline = start + transfer.timeout; // a transfer with nothing to send only waits
    // Most replies come at once: for them the window thread takes nothing from the event loop. A reply
    // that takes longer lets the window paint, and after a while shows that the program waits.
    if (!Advance(transfer, reply, start + kQuietWait, nullptr)) {
        m_pOwner->Runner().Run(
            kWaitingForReply, false,
            [&](ui::WorkMonitor& monitor) {
                Advance(transfer, reply, std::chrono::steady_clock::time_point::max(), &monitor);
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(kWaitWindowDelay - kQuietWait));
    }
    if (m_notifier && m_bConnected.load()) {
        m_notifier->setEnabled(true);
    }
    m_bExchanging = false;
    return transfer.outcome.value_or(Outcome::TimedOut);
}

CDataChannel::Outcome CDataChannel::AskServiceVersion() {
    if (m_serviceVersion != 0) {
        return Outcome::Replied;
    }
    if (m_bExchanging) {
        m_strUnsendable = kRequestPending;
        return Outcome::Unsendable;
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
    Transfer asked;
    asked.frame = wire::FrameBytes(std::move(*frames));
    asked.expected = wire::kServiceVersionReply;
    asked.other = wire::kQueryValueReply;
    asked.timeout = m_replyTimeout;
    wire::Message reply;
    Outcome outcome = Carry(asked, reply);
    if (outcome != Outcome::Replied) {
        return outcome;
    }
    if (reply.command == wire::kQueryValueReply) {
        m_serviceVersion = 1;
        return outcome;
    }
    const int version = std::max(wire::ParseProtocolVersion(reply.argument).value_or(1), 1);
    // The answer to the empty query is still to come; taken now, it can answer nothing later.
    Transfer rest;
    rest.expected = wire::kQueryValueReply;
    rest.other = wire::kQueryValueReply;
    rest.timeout = m_replyTimeout;
    outcome = Carry(rest, reply);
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
    case Outcome::Refused:
        break; // the service's own words
    }
    if (setsError) {
        m_strError = m_strStatus;
    }
    if (outcome == Outcome::Unsendable || outcome == Outcome::Corrupted || outcome == Outcome::NotGbk) {
        return; // the stream is still in step
    }
    if ((outcome == Outcome::Lost || outcome == Outcome::Refused) && m_bConnected.load()) {
        Disconnect();
        NotifyDisconnected();
        return;
    }
    Disconnect();
    StartConnectThread(m_strSocketIP, m_iSocketPort);
}
