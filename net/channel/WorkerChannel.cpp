/*
 * Carries requests over a connection that belongs to one worker, and keeps such connections for
 * the next worker. Carry connects when it has to, then blocks in ServiceLink::Advance until the
 * transfer has its outcome. The interrupt flag is the one thing another thread may set meanwhile,
 * so the connecting, the reply wait and the retry wait all look at it. WorkerPool lends a channel
 * through a shared_ptr whose deleter brings it back.
 */
#include "net/channel/WorkerChannel.h"

#include <algorithm>
#include <thread>

namespace channel {

WorkerChannel::WorkerChannel(Address address, Limits limits) : m_address(std::move(address)) {
    m_replyTimeout = limits.replyTimeout;
    m_maxRequest = limits.maxRequest;
    m_maxReply = limits.maxReply;
}

Outcome WorkerChannel::Carry(Transfer& transfer, wire::Message& reply) {
    if (m_interrupted.load()) {
        return Outcome::Interrupted;
    }
    const std::pair<std::string, int> address = m_address ? m_address() : std::pair<std::string, int>{};
    // A connection kept idle may have been closed by the service meanwhile, or the program may have moved to another
    // service: either way a new one, before anything is sent.
    if (!m_link.StillOpen() || address != m_connectedTo) {
        m_link.Close();
        // What the last service answered says nothing of the one now reached.
        m_serviceVersion = 0;
        // With no address the socket stays invalid and the request ends as SendFailed, like a
        // failed connect.
        net::Socket socket = address.first.empty() ? net::Socket()
                                                   : net::ConnectTcp(address.first, address.second,
                                                                     ServiceLink::kConnectTimeout, &m_interrupted);
        if (!socket.IsValid()) {
            return Outcome::SendFailed;
        }
        m_link.Open(std::move(socket), m_maxReply);
        m_connectedTo = address;
    }
    m_bExchanging = true;
    const auto start = std::chrono::steady_clock::now();
    // The clock starts after connecting, so the time that took is not taken off the reply's
    // timeout.
    transfer.lastSent = start;
    transfer.deadline = start + transfer.timeout;
    // The wait has no end of its own: the transfer's outcome ends it, through its deadline or the
    // interrupt asked for here.
    m_link.Advance(transfer, reply, std::chrono::steady_clock::time_point::max(), nullptr,
                   [this]() -> std::optional<Outcome> {
                       return m_interrupted.load() ? std::optional<Outcome>(Outcome::Interrupted) : std::nullopt;
                   });
    m_bExchanging = false;
    // AfterFailure reads the service's words from the member, since the transfer is gone by then.
    if (transfer.outcome == Outcome::Refused) {
        m_strRefusal = transfer.refusal;
    }
    return transfer.outcome.value_or(Outcome::TimedOut);
}

void WorkerChannel::LetConnectionGo(Outcome) {
    m_link.Close();
    m_serviceVersion = 0;
}

// Sleeps in pieces of at most 20 ms, so an interrupt cuts even a wait of 4000 ms short.
void WorkerChannel::WaitBeforeRetry(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (auto now = std::chrono::steady_clock::now(); now < until && !m_interrupted.load();
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, ServiceLink::kGoneSlice));
    }
}

WorkerPool::WorkerPool(WorkerChannel::Address address, WorkerChannel::Limits limits)
    : m_address(std::move(address)), m_limits(limits) {}

std::shared_ptr<CDataAccess> WorkerPool::Take() {
    std::unique_ptr<WorkerChannel> connection;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_kept.empty()) {
            // The connection given back last goes out first.
            connection = std::move(m_kept.back());
            m_kept.pop_back();
        }
    }
    if (!connection) {
        connection = std::make_unique<WorkerChannel>(m_address, m_limits);
    }
    connection->m_strError.clear();
    // The deleter holds the pool weakly: a connection that outlives the pool is simply destroyed.
    // For this the pool itself must be owned by a shared_ptr.
    return std::shared_ptr<CDataAccess>(connection.release(), [pool = weak_from_this()](CDataAccess* taken) {
        std::unique_ptr<WorkerChannel> back(static_cast<WorkerChannel*>(taken));
        if (const std::shared_ptr<WorkerPool> kept = pool.lock()) {
            kept->GiveBack(std::move(back));
        }
    });
}

void WorkerPool::GiveBack(std::unique_ptr<WorkerChannel> connection) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // With two kept already, a third is destroyed and so closed.
    if (m_kept.size() < kKept) {
        m_kept.push_back(std::move(connection));
    }
}

} // namespace channel
