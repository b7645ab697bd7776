#include "net/server/RequestExecutor.h"

#include "common/db/CAdoDatabase.h"

#include <algorithm>
#include <exception>

// The executor's connections to the service's database: the pool a request takes one from (opened ahead and
// on demand up to the most), the one writer's turn of an Access-kind file, and the log's copy handed on by
// the last request to give its connection back.

namespace wire {
namespace {

constexpr const char* kDatabaseUnavailable = "错误原因:连接数据库失败！";
// How often a request waiting for a connection or for the write turn looks whether it was called off.
constexpr std::chrono::milliseconds kCancelCheck{50};

} // namespace

bool RequestExecutor::OnSqlite() {
    const std::lock_guard<std::mutex> hold(m_freeLock);
    const CAdoDatabase* first = m_databases.front();
    return first->m_pConnection && first->m_pConnection->GetBackendKind() == ado::ConnectionTarget::Backend::Sqlite;
}

RequestExecutor::~RequestExecutor() {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_closing = true;
    }
    m_spareWanted.notify_all();
    if (m_opener.joinable()) {
        m_opener.join();
    }
}

void RequestExecutor::SetConnect(Connect connect, std::size_t most, std::size_t spare) {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_connect = std::move(connect);
        m_most = most;
        m_spare = spare;
    }
    if (spare > 0 && !m_opener.joinable()) {
        m_opener = std::thread([this] { KeepSpare(); });
    }
    m_spareWanted.notify_one();
}

void RequestExecutor::KeepSpare() {
    // After a connection could not be opened, the next try.
    constexpr std::chrono::seconds kRetry{1};
    std::unique_lock<std::mutex> hold(m_freeLock);
    for (;;) {
        m_spareWanted.wait(hold, [this] {
            return m_closing || (m_connect && m_free.size() < m_spare && m_databases.size() + m_opening < m_most);
        });
        if (m_closing) {
            return;
        }
        CAdoDatabase* db = OpenOneMore(hold);
        if (db == nullptr) {
            m_spareWanted.wait_for(hold, kRetry, [this] { return m_closing; });
            continue;
        }
        m_free.push_back(db);
        m_freed.notify_one();
    }
}

CAdoDatabase* RequestExecutor::OpenOneMore(std::unique_lock<std::mutex>& hold) {
    // Opening may take a moment: the others take and give back connections meanwhile, and count the one
    // being opened toward the most.
    ++m_opening;
    const Connect connect = m_connect;
    hold.unlock();
    CAdoDatabase* db = connect();
    hold.lock();
    --m_opening;
    if (db != nullptr) {
        m_databases.push_back(db);
    }
    return db;
}

CAdoDatabase* RequestExecutor::Take(RequestControl& control, std::string& error) {
    std::unique_lock<std::mutex> hold(m_freeLock);
    for (;;) {
        if (!m_free.empty()) {
            CAdoDatabase* db = m_free.back();
            m_free.pop_back();
            if (m_free.size() < m_spare) {
                m_spareWanted.notify_one();
            }
            return db;
        }
        if (m_connect && m_databases.size() + m_opening < m_most) {
            // All serve: one more.
            if (CAdoDatabase* db = OpenOneMore(hold)) {
                return db;
            }
            error = kDatabaseUnavailable;
        }
        if (control.Cancelled() || !error.empty()) {
            return nullptr;
        }
        m_freed.wait_for(hold, kCancelCheck);
    }
}

bool RequestExecutor::GiveBack(CAdoDatabase& db, bool mayCopyLog, LogGate::Ticket ticket, std::uint64_t& logBytes) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    logBytes = connection ? connection->LogBytes() : 0;
    // Readers overlapping beside a writer keep the log from starting over, so it grows as long as they
    // run: the last request to end copies it into the file and empties it, after its reply has gone, with
    // the connection it holds (a request that comes meanwhile takes another, and the next last one tries
    // again). Which one is the last is decided as each gives its connection back, so that of two ending
    // at once one is.
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        const bool last = m_free.size() + 1 == m_databases.size() && m_opening == 0;
        if (!last || !mayCopyLog || logBytes == 0) {
            m_free.push_back(&db);
            m_freed.notify_one();
            return false;
        }
    }
    m_logGate->Emptying(true);
    try {
        m_copier.Post([this, &db, ticket] { CopyLog(db, ticket); }, [connection] { connection->Interrupt(); });
        return true;
    } catch (const std::exception&) {
        // No memory or thread for it: the log is left to the next.
        m_logGate->Emptying(false);
    }
    Release(db);
    return false;
}

void RequestExecutor::CopyLog(CAdoDatabase& db, LogGate::Ticket ticket) {
    const ado::ConnectionPtr& connection = db.m_pConnection;
    // Emptying holds the log's write lock while it copies, and a store that has begun by reading cannot
    // wait for that lock (SQLite answers it "busy" at once): the bulk is copied beside the writers, and
    // the log is emptied under the write turn, so no store is under way meanwhile.
    connection->CopyLog();
    if (!m_copier.Ending() && TryTakeWriteTurn()) {
        connection->EmptyLog();
        GiveWriteTurn();
    }
    const std::uint64_t logBytes = connection->LogBytes();
    Release(db);
    m_logGate->Leave(ticket, logBytes, true);
}

void RequestExecutor::Release(CAdoDatabase& db) {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_free.push_back(&db);
    }
    m_freed.notify_one();
}

bool RequestExecutor::TakeWriteTurn(std::chrono::steady_clock::time_point until, const RequestControl& control) {
    std::unique_lock<std::mutex> hold(m_writeLock);
    while (m_writing) {
        const auto now = std::chrono::steady_clock::now();
        if (control.Cancelled() || now >= until) {
            return false;
        }
        m_writeFreed.wait_until(hold, std::min(until, now + kCancelCheck));
    }
    m_writing = true;
    return true;
}

bool RequestExecutor::TryTakeWriteTurn() {
    const std::lock_guard<std::mutex> hold(m_writeLock);
    if (m_writing) {
        return false;
    }
    m_writing = true;
    return true;
}

void RequestExecutor::GiveWriteTurn() {
    {
        const std::lock_guard<std::mutex> hold(m_writeLock);
        m_writing = false;
    }
    m_writeFreed.notify_one();
}

} // namespace wire
