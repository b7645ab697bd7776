#pragma once

#include "net/server/LogCopier.h"
#include "net/server/LogGate.h"
#include "net/server/RequestControl.h"
#include "net/server/StatementGuard.h"
#include "net/wire/Message.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CAdoDatabase;

// The data service's side of each request: the statement, batch, query, blob store or update request
// run against the service's database and the reply that answers it. Statements pass the guard first.
namespace wire {

class RequestHold;

class RequestExecutor {
public:
    // The log's size past which new requests wait for the running ones to end so that it can be emptied,
    // and how long they wait for one to end before the readers still running are stopped.
    static constexpr std::uint64_t kLogGateBytes = 64u << 20;
    static constexpr std::chrono::milliseconds kLogGateWait{1000};

    // One more connection to the service's database, opened and restricted as the first, which its
    // owner keeps open as long as this executor lives; null when it cannot be opened.
    using Connect = std::function<CAdoDatabase*()>;

    // updateFile: the newer main program the service offers (it may be missing); maxReplyBinary: the
    // largest binary part a reply may carry.
    RequestExecutor(CAdoDatabase& db, const StatementGuard& guard, std::string updateFile, std::size_t maxReplyBinary);
    // Connections to one database (at least one), each serving one request at a time.
    RequestExecutor(std::vector<CAdoDatabase*> databases, const StatementGuard& guard, std::string updateFile,
                    std::size_t maxReplyBinary);

    // Waits for the connection being opened ahead, if any.
    ~RequestExecutor();
    RequestExecutor(const RequestExecutor&) = delete;
    RequestExecutor& operator=(const RequestExecutor&) = delete;

    // Lets ServeInTime open more connections when all serve, up to `most` in all. `spare` of them are
    // kept open ahead and free by a thread of the executor, so that a request finds one ready: opening
    // one takes milliseconds of a processor, which a new client would otherwise spend at the same priority
    // as every long statement that began before it.
    void SetConnect(Connect connect, std::size_t most, std::size_t spare = 0);

    // The reply to a request, on the first connection; nothing for a command that is no request (replies
    // and unknown numbers are ignored).
    std::optional<Message> Serve(const Message& request);

    // Serve for the service's workers: each request takes a free connection, and its statements stop once
    // the time limit is over, answered with kStatementTimedOut. On an Access-kind file the requests that
    // only read go beside each other and beside one that writes; those that write go one at a time, and
    // the wait for that turn counts toward the time limit and lasts at most the write wait (from the moment
    // the request has passed the log's gate), after which the write is answered kDatabaseBusy with nothing
    // done. The last request to end is answered before the log is copied into the file; a request that only
    // reads and holds the log back past the gate's limit while others wait is stopped and answered
    // kReadStopped. A request called off through its control is answered with the control's reason (its
    // transaction rolled back) unless it had already done all it was asked; one whose result the service
    // could not hold is answered kOutOfMemory. Safe from several threads.
    std::optional<Message> ServeInTime(const Message& request, RequestControl& control);
    std::optional<Message> ServeInTime(const Message& request);
    void SetStatementTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    void SetWriteWaitLimit(std::chrono::milliseconds limit) { m_writeWait = limit; }
    // The log's size past which new requests wait at the gate, and how long at most while none of the
    // running ones ends (kLogGateBytes and kLogGateWait unless set); before the first request.
    void SetLogGate(std::uint64_t limit, std::chrono::milliseconds longestWait) {
        m_logGate.emplace(limit, longestWait);
    }

private:
    // The hold takes the gate's pass, the write turn and a connection, and gives them back.
    friend class RequestHold;

    std::optional<Message> Serve(CAdoDatabase& db, const Message& request);
    // The statements of a request that holds all it needs, and its reply.
    std::optional<Message> ServeHeld(RequestHold& hold, const Message& request, RequestControl& control);
    // The answer of a request called off: its control's reason (nothing when it gave none).
    static std::optional<Message> CalledOff(const Message& request, const RequestControl& control);
    // A free connection, opening one more or waiting for one when all serve; null when none can be had
    // before the request is called off.
    CAdoDatabase* Take(RequestControl& control, std::string& error);
    // The thread that opens connections ahead while fewer than the spare are free.
    void KeepSpare();
    // One more connection of the pool, opened with the lock (held) let go meanwhile; null when it could not be
    // opened.
    CAdoDatabase* OpenOneMore(std::unique_lock<std::mutex>& hold);
    // Returns the connection (logBytes: the log's size as it is left), or, when this was the last request to
    // run and the log holds something, hands it to the log's copier with the request's pass of the gate:
    // then true.
    bool GiveBack(CAdoDatabase& db, bool mayCopyLog, LogGate::Ticket ticket, std::uint64_t& logBytes);
    // On the copier's thread: copies the log into the file and empties it, then returns the connection and
    // the pass.
    void CopyLog(CAdoDatabase& db, LogGate::Ticket ticket);
    void Release(CAdoDatabase& db);
    // The one writer's turn of an Access-kind file, waited for until the time given; false when it did
    // not come in time or the request was called off.
    bool TakeWriteTurn(std::chrono::steady_clock::time_point until, const RequestControl& control);
    // The turn when nobody holds it, without waiting.
    bool TryTakeWriteTurn();
    void GiveWriteTurn();
    // Whether the database is an Access-kind file (one writer at a time).
    bool OnSqlite();

    // What a request's results have read so far and taken from the memory account, and whether one was
    // refused; copies: how many times the memory the results take holds what was read.
    struct Built {
        std::size_t read = 0;
        std::size_t taken = 0;
        std::size_t copies = 1;
        bool refused = false;
    };
    // Whether a statement of a request may have read so many bytes of results: no more than the largest
    // reply, and with what other requests build and the replies unsent, no more than the request's
    // allowance and what the memory account has room for.
    bool MayBuild(Built& built, std::size_t read, const RequestControl& control);
    // What was built counts until the host has queued the reply (or has none to queue).
    void HoldBuiltUntilSent(const std::shared_ptr<Built>& built, RequestControl& control);
    void GiveBackBuilt(std::size_t held);

    std::string Execute(CAdoDatabase& db, const std::string& sql);
    std::string ExecuteBatch(CAdoDatabase& db, const std::string& argument);
    Message OpenRecordset(CAdoDatabase& db, const std::string& sql);
    std::string QueryValue(CAdoDatabase& db, const std::string& sql);
    std::string WriteBlob(CAdoDatabase& db, const std::string& argument, const Bytes& blob);
    // control: the request's, whose memory the image counts in (none: not counted).
    Message OfferUpdate(const std::string& clientVersion, RequestControl* control);
    // The version of the update file, read again only when the file has changed.
    std::string OfferedVersion();

    std::vector<CAdoDatabase*> m_databases;
    const StatementGuard& m_guard;
    std::string m_updateFile;
    std::size_t m_maxReplyBinary;
    std::chrono::milliseconds m_timeLimit{std::chrono::seconds(60)};
    std::chrono::milliseconds m_writeWait{std::chrono::seconds(10)};
    std::mutex m_freeLock;
    std::condition_variable m_freed;
    std::vector<CAdoDatabase*> m_free;
    Connect m_connect;
    std::size_t m_most = 0;
    std::size_t m_opening = 0;
    std::size_t m_spare = 0;
    bool m_closing = false;
    std::condition_variable m_spareWanted;
    std::thread m_opener;
    // In front of the database while the log has grown long beside readers that never pause.
    std::optional<LogGate> m_logGate{std::in_place, kLogGateBytes, kLogGateWait};
    // The result bytes the requests being served have read, of all of them.
    std::mutex m_buildLock;
    std::size_t m_building = 0;
    // The one writer of an Access-kind file.
    std::mutex m_writeLock;
    std::condition_variable m_writeFreed;
    bool m_writing = false;
    // The update file as last read: its identity (device, inode, size, change time) and version.
    std::mutex m_updateLock;
    std::vector<std::int64_t> m_updateStamp;
    std::string m_updateVersion;
    // Last: it ends first, while the connections and the gate its copy uses are still there.
    LogCopier m_copier;
};

} // namespace wire
