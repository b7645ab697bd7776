#pragma once

#include "platform/ado/core/Backend.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/core/Constants.h"
#include "platform/ado/core/Error.h"
#include "platform/ado/core/Variant.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ado {

namespace detail {
class Backend;
}

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

// A database connection ("ADODB.Connection"). See platform/ado/Ado.h for the whole API.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    static ConnectionPtr Create();
    // Makes a new, empty database file of the Access kind; false (with the error) when a file is there.
    [[nodiscard]] static bool CreateDatabaseFile(const std::string& path, Error* error = nullptr);

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    [[nodiscard]] bool Open(const std::string& connectionString, const std::string& user = {},
                            const std::string& password = {}, long options = adOptionUnspecified);
    bool Close();
    long GetState() const { return m_backend ? adStateOpen : adStateClosed; }
    ConnectionTarget::Backend GetBackendKind() const { return m_kind; }

    // Runs one statement; rows it yields are dropped.
    [[nodiscard]] bool Execute(const std::string& sql, long* recordsAffected = nullptr, long options = adCmdText);

    [[nodiscard]] bool BeginTrans();
    [[nodiscard]] bool CommitTrans();
    [[nodiscard]] bool RollbackTrans();
    bool InTransaction() const { return m_transaction; }

    // A schema rowset (adSchemaTables, adSchemaColumns, adSchemaPrimaryKeys, adSchemaIndexes) as an
    // open recordset, restricted by the values given (catalog, schema, table, ... as the rowset
    // orders them; null or empty means any); null on failure.
    RecordsetPtr OpenSchema(long schema, const std::vector<Variant>& restrictions = {});

    // Refuses statements that reach outside the database: attaching files, pragmas, extensions. A
    // service that runs statements of its clients turns it on. Only the Access kind needs it.
    [[nodiscard]] bool RestrictToOwnDatabase(bool on);
    // Narrows a restricted connection further to the tables of the policy (the Access kind; elsewhere
    // the caller checks its statements itself).
    [[nodiscard]] bool RestrictTables(TablePolicy policy);

    // Brings a database file made by an earlier build to the current file format (an Access-kind file:
    // tables whose columns named collations of ours are rebuilt with SQLite's own, rows kept); nothing
    // to do for other databases.
    [[nodiscard]] bool UpgradeFileFormat();

    // When no other connection of the process reads or writes (a service's last request has ended): the
    // write-ahead log of an Access-kind file shared in the process goes into the file and is emptied,
    // so that long readers beside a writer leave no log behind that grows. Waits for no one; nothing to
    // do elsewhere. A file shared in the process has its log copied only so (and at its last close), never
    // inside a commit.
    void EmptyLog();
    // The long part of EmptyLog beside writers: the log copied into the file, not emptied. After it, EmptyLog
    // holds the log's write lock only for what was written meanwhile. Interrupt stops either.
    void CopyLog();
    // The bytes of the write-ahead log beside the file (0 when there is none or it cannot be read).
    std::uint64_t LogBytes();

    // Every statement from now on that runs past the deadline is stopped and fails (a service gives each
    // request of its clients its time); nothing stops while it is unset.
    void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    // True when a statement was stopped for the deadline since it was set.
    bool StoppedByDeadline() const;
    // Called on the connection's thread now and then while a statement runs under a deadline (a service
    // lowering the priority of a request that computes long); none while empty.
    using ProgressWatch = std::function<void()>;
    void SetProgressWatch(ProgressWatch watch);
    // Safe from another thread while the connection is open: the statement running now stops and fails,
    // and so does every one after it until the deadline is set again (a service stopping, a client gone).
    void Interrupt();

    // Bounds what the results of each statement from now on may take (a service running its clients'
    // statements): the guard is asked with the bytes the statement's values have taken so far as they are
    // read (for a forward-only recordset, all it has handed out), and past what it allows the statement
    // fails with kErrOutOfMemory ("内存不足。"); no single value may be longer than valueLimit bytes (0:
    // as the database allows). An empty guard bounds nothing.
    using ResultGuard = std::function<bool(std::size_t bytes)>;
    void SetResultGuard(ResultGuard guard, std::size_t valueLimit);
    // The most memory the Access-kind databases of this process may take together (0: no limit); past
    // it a statement fails with kErrOutOfMemory.
    static void LimitDatabaseMemory(std::size_t bytes);

    const Error& GetLastError() const { return m_lastError; }

    // Lends the connection to one thread (the worker of a step of long work) until it is lent to none (a
    // default id) again: meanwhile every other thread is refused (kErrConnectionLent), so that nothing runs
    // in between the worker's statements and no two threads use the database at once.
    void LendTo(std::thread::id thread) { m_lentTo.store(thread); }

private:
    Connection() = default;
    detail::Backend* RequireOpen();
    // Raises unless the calling thread may use the connection now.
    void RequireThisThread() const;

    std::unique_ptr<detail::Backend> m_backend;
    ConnectionTarget::Backend m_kind = ConnectionTarget::Backend::None;
    bool m_transaction = false;
    Error m_lastError;
    std::atomic<std::thread::id> m_lentTo{};

    friend class Recordset;
    friend class PreparedQuery;
};

} // namespace ado
