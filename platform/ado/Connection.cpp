/*
 * Turns a connection string into an open database backend and forwards the connection's work to
 * it. Open builds the backend; most later calls run inside Guarded, reach the backend through
 * RequireOpen and leave a failure in m_lastError. The transaction flag is kept here and must
 * follow what the backend did, since begin, commit, roll-back and close decide by it. The setters
 * for deadline, watch and guard, and the interrupt, bypass Guarded and do nothing while closed.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/core/Backend.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/odbc/OdbcBackend.h"
#include "platform/ado/sqlite/SqliteBackend.h"

namespace ado {

ConnectionPtr Connection::Create() {
    return ConnectionPtr(new Connection());
}

Connection::~Connection() = default;

// Raises instead of returning null, so callers run it inside Guarded and use the result untested;
// a closed connection is reported ahead of a lending conflict.
detail::Backend* Connection::RequireOpen() {
    if (!m_backend) {
        RaiseCode(kErrObjectClosed);
    }
    RequireThisThread();
    return m_backend.get();
}

// A default-constructed id stands for lent to no one, and then any thread passes; otherwise the
// calling thread must be the borrower, and even the lender is refused.
void Connection::RequireThisThread() const {
    const std::thread::id lent = m_lentTo.load();
    if (lent != std::thread::id() && lent != std::this_thread::get_id()) {
        RaiseCode(kErrConnectionLent);
    }
}

bool Connection::CreateDatabaseFile(const std::string& path, Error* error) {
    try {
        sqlite::SqliteBackend::CreateFile(path);
        return true;
    } catch (const Error& e) {
        if (error != nullptr) {
            *error = e;
        }
    }
    return false;
}

bool Connection::Open(const std::string& connectionString, const std::string& user, const std::string& password, long) {
    return Guarded(m_lastError, [&] {
        if (m_backend) {
            RaiseCode(kErrObjectOpen);
        }
        const ConnectionTarget target = ResolveConnectionString(connectionString, user, password);
        switch (target.backend) {
        case ConnectionTarget::Backend::Sqlite:
            // The Access file's database password is no SQLite feature: it is accepted and not checked.
            m_backend =
                sqlite::SqliteBackend::Open(target.path, target.exclusive, target.withinProcess, target.readersBeside);
            break;
        case ConnectionTarget::Backend::Odbc:
            m_backend = odbc::OdbcBackend::Open(target.odbc);
            break;
        // Both raises leave by exception, so the kind and the flag below are set only once a
        // backend has been opened.
        case ConnectionTarget::Backend::None:
            if (connectionString.empty()) {
                Raise(kErrFail, "[unixODBC][驱动程序管理器]未发现数据源名称并且未指定默认驱动程序");
            }
            Raise(static_cast<HResult>(0x800A0E7A), "未找到提供程序。该程序可能未正确安装。");
        }
        m_kind = target.backend;
        m_transaction = false;
    });
}

bool Connection::Close() {
    return Guarded(m_lastError, [&] {
        RequireOpen();
        // The roll-back has to come before the reset, which destroys the backend; its error is
        // swallowed so that Close still finishes.
        if (m_transaction) {
            try {
                m_backend->Rollback();
            } catch (const Error&) {
                // closing ends the transaction either way
            }
        }
        m_backend.reset();
        m_transaction = false;
        m_kind = ConnectionTarget::Backend::None;
    });
}

bool Connection::Execute(const std::string& sql, long* recordsAffected, long) {
    return Guarded(m_lastError, [&] { RequireOpen()->Execute(sql, recordsAffected); });
}

bool Connection::BeginTrans() {
    return Guarded(m_lastError, [&] {
        // On a closed connection the flag is false, because Close clears it, so the call goes on
        // to RequireOpen and reports the closed state.
        if (m_transaction) {
            Raise(kErrIllegalOperation, "不能再启动更多的事务。");
        }
        RequireOpen()->Begin();
        m_transaction = true;
    });
}

bool Connection::CommitTrans() {
    return Guarded(m_lastError, [&] {
        detail::Backend* b = RequireOpen();
        if (!m_transaction) {
            Raise(kErrIllegalOperation, "没有活动的事务。");
        }
        // When the commit raises, the flag stays set, so the caller can still call RollbackTrans.
        b->Commit();
        m_transaction = false;
    });
}

bool Connection::RollbackTrans() {
    return Guarded(m_lastError, [&] {
        detail::Backend* b = RequireOpen();
        if (!m_transaction) {
            Raise(kErrIllegalOperation, "没有活动的事务。");
        }
        m_transaction = false; // a failed roll-back still ends the transaction
        b->Rollback();
    });
}

RecordsetPtr Connection::OpenSchema(long schema, const std::vector<Variant>& restrictions) {
    RecordsetPtr rs;
    Guarded(m_lastError, [&] {
        // The rows are fetched before the recordset is made, so rs is still null when the backend
        // raises; the recordset is attached read-only and without a connection.
        detail::ResultTable table = RequireOpen()->Schema(schema, restrictions);
        rs = Recordset::Create();
        rs->Attach(std::move(table), nullptr, std::string(), adOpenStatic, adLockReadOnly);
    });
    return rs;
}

bool Connection::RestrictToOwnDatabase(bool on) {
    return Guarded(m_lastError, [&] { RequireOpen()->RestrictToOwnDatabase(on); });
}

bool Connection::UpgradeFileFormat() {
    return Guarded(m_lastError, [&] { RequireOpen()->UpgradeFileFormat(); });
}

// The log's upkeep answers nothing: a copy or an emptying that fails (a reader came, the request was
// interrupted, the disk refused) leaves the log as it was, no row is lost, and the next request's end tries
// again; the cause stays the connection's last error for whoever asks.
void Connection::EmptyLog() {
    (void)Guarded(m_lastError, [&] { RequireOpen()->EmptyLog(); });
}

void Connection::CopyLog() {
    (void)Guarded(m_lastError, [&] { RequireOpen()->CopyLog(); });
}

std::uint64_t Connection::LogBytes() {
    std::uint64_t bytes = 0;
    // A size that cannot be read counts as no log: its caller then only leaves a copy to the next request's end.
    (void)Guarded(m_lastError, [&] { bytes = RequireOpen()->LogBytes(); });
    return bytes;
}

// The deadline lives in the backend, which Close destroys, so one set while closed is dropped and
// an earlier one does not carry over to a reopened connection.
void Connection::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (m_backend) {
        m_backend->SetDeadline(deadline);
    }
}

void Connection::SetProgressWatch(ProgressWatch watch) {
    if (m_backend) {
        m_backend->SetProgressWatch(std::move(watch));
    }
}

void Connection::SetResultGuard(ResultGuard guard, std::size_t valueLimit) {
    if (m_backend) {
        m_backend->SetResultGuard(std::move(guard), valueLimit);
    }
}

void Connection::LimitDatabaseMemory(std::size_t bytes) {
    sqlite::SqliteBackend::LimitHeap(bytes);
}

// RequireOpen would refuse a caller on another thread while the connection is lent, so only the
// backend's presence is tested here.
void Connection::Interrupt() {
    if (m_backend) {
        m_backend->Interrupt();
    }
}

bool Connection::StoppedByDeadline() const {
    return m_backend && m_backend->StoppedByDeadline();
}

bool Connection::RestrictTables(TablePolicy policy) {
    return Guarded(m_lastError, [&] { RequireOpen()->SetTablePolicy(std::move(policy)); });
}

} // namespace ado
