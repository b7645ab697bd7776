#pragma once

#include "platform/ado/core/Backend.h"

#include <sql.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace ado::odbc {

// The statement a connection runs now, which an interrupt from another thread cancels.
struct RunningStatement {
    std::mutex mutex;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    std::atomic<bool> interrupted{false};
};

// SQL Server, Oracle and any other database behind an ODBC driver, through unixODBC. Statements go to
// the driver as they stand; text travels as UTF-8.
class OdbcBackend : public detail::Backend {
public:
    static std::unique_ptr<OdbcBackend> Open(const std::string& connectionString);
    ~OdbcBackend() override;

    void Execute(const std::string& sql, long* recordsAffected) override;
    detail::ResultTable Query(const std::string& sql) override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    std::int64_t Insert(const std::string& table, const std::vector<detail::ColumnValue>& values) override;
    long Update(const std::string& table, const std::vector<detail::ColumnValue>& values,
                const std::vector<detail::ColumnValue>& where) override;
    long Count(const std::string& table, const std::vector<detail::ColumnValue>& where) override;
    std::vector<std::string> KeyColumns(const std::string& table) override;
    Variant ReadDeferred(const detail::ResultTable& table, std::size_t row, std::size_t column) override;
    detail::ResultTable Schema(long schema, const std::vector<Variant>& restrictions) override;
    void RestrictToOwnDatabase(bool) override {}
    // The driver stops a statement at its query time-out and says so only in its own words: once the
    // deadline has passed, a failure counts as stopped for it.
    bool StoppedByDeadline() const override;

protected:
    void DeadlineChanged() override { m_running.interrupted = false; }
    void InterruptNow() override;

private:
    explicit OdbcBackend(SQLHDBC dbc) : m_dbc(dbc) {}

    // Whole seconds left until the deadline, at least 1; 0 while none is set.
    SQLULEN TimeoutSeconds() const;
    std::string QuoteName(const std::string& name) const;
    void EndTransaction(SQLSMALLINT completion);
    long ExecuteBound(const std::string& sql, const std::vector<detail::ColumnValue>& params);
    std::string WhereClause(const std::vector<detail::ColumnValue>& where,
                            std::vector<detail::ColumnValue>& params) const;
    // The blob columns of a query that can stay in the database: those of one table whose whole key
    // the query's rows carry.
    detail::DeferredBlobs PlanDeferral(const std::vector<detail::ColumnInfo>& columns);

    SQLHDBC m_dbc;
    std::string m_quote = "\"";
    RunningStatement m_running;
};

} // namespace ado::odbc
