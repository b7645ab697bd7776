#pragma once

#include "platform/ado/core/Backend.h"

#include <sql.h>

#include <memory>
#include <string>

namespace ado::odbc {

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
};

} // namespace ado::odbc
