// The client role's connection: the connect worker, the socket's events while no request waits, and the
// exchange of one request with its reply.
#include "net/channel/CDataChannel.h"

#include "net/channel/WorkerChannel.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>

CDataChannel::CDataChannel() : m_context(std::make_unique<QObject>()), m_guard({}) {}

CDataChannel::~CDataChannel() {
    StopConnectThread();
    m_notifier.reset();
    m_link.Close();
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
    m_link.Open(std::move(*socket), m_maxReply);
    {
        const std::lock_guard<std::mutex> lock(m_addressLock);
        m_connectedAddress = {m_strSocketIP, m_iSocketPort};
    }
    m_serviceVersion = 0;
    m_notifier = std::make_unique<QSocketNotifier>(m_link.Fd(), QSocketNotifier::Read);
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
    m_link.Close();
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
    // Nothing is outstanding: whatever arrives now answers no request and is dropped.
    if (m_link.DropIdleBytes()) {
        return;
    }
    Disconnect();
    NotifyDisconnected();
}

std::shared_ptr<CDataAccess> CDataChannel::ConnectionForWorker() {
    if (!m_workers) {
        m_workers = std::make_shared<channel::WorkerPool>(
            [this] { return ConnectedAddress(); },
            channel::WorkerChannel::Limits{m_replyTimeout, m_maxRequest, m_maxReply});
    }
    return m_workers->Take();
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
    // The window thread keeps its events from the first millisecond: even a reply that comes at once may keep a
    // busy service's socket waiting, and the window with it. After a while the window shows that the program waits.
    m_pOwner->Runner().Run(
        kWaitingForReply, false,
        [&](ui::WorkMonitor& monitor) {
            m_link.Advance(transfer, reply, std::chrono::steady_clock::time_point::max(), &monitor,
                           [this]() -> std::optional<Outcome> {
                               return m_bConnected.load() ? std::nullopt : std::optional<Outcome>(Outcome::Lost);
                           });
        },
        kWaitWindowDelay);
    if (m_notifier && m_bConnected.load()) {
        m_notifier->setEnabled(true);
    }
    m_bExchanging = false;
    if (transfer.outcome == Outcome::Refused) {
        m_strRefusal = transfer.refusal;
    }
    return transfer.outcome.value_or(Outcome::TimedOut);
}

void CDataChannel::LetConnectionGo(Outcome outcome) {
    if ((outcome == Outcome::Lost || outcome == Outcome::Refused) && m_bConnected.load()) {
        Disconnect();
        NotifyDisconnected();
        return;
    }
    Disconnect();
    StartConnectThread(m_strSocketIP, m_iSocketPort);
}
