/*
 * Works on rows through table and column names instead of a client's SQL. Each writing or counting
 * method builds a statement with quoted names and one "?" per value, then binds the values in the
 * order of the marks, so the two orders must stay in step. Insert takes its statement from the
 * cache, while updates and counts prepare a new one each time. An unexpected SQLite result code is
 * raised as an error.
 */
#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/sqlite/InternalScope.h"
#include "platform/ado/sqlite/Quoting.h"
#include "platform/ado/sqlite/SqliteCells.h"

#include <utility>

// The rows and blobs read and written by name, without a statement's text: a blob read where it lies, rows
// inserted through kept statements, updated and counted.

namespace ado::sqlite {

using detail::ResultTable;

Variant SqliteBackend::ReadDeferred(const ResultTable& table, std::size_t row, std::size_t column) {
    InternalScope internal(*this);
    // A result that carries no row ids fails here for every row.
    if (row >= table.rowIds.size() || column >= table.columns.size()) {
        RaiseCode(kErrItemNotFound);
    }
    const std::string& name = table.columns[column].baseColumn;
    sqlite3_blob* blob = nullptr;
    // The 0 opens the blob for reading only. The open fails for a null, a number or a missing row,
    // and the query below then handles the case.
    if (sqlite3_blob_open(m_db.Handle(), "main", table.deferred.table.c_str(), name.c_str(), table.rowIds[row], 0,
                          &blob) == SQLITE_OK) {
        Bytes bytes(static_cast<std::size_t>(sqlite3_blob_bytes(blob)));
        const int rc = sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
        // Closed before the result is checked, so a failed read does not leave the handle open
        // when the error is raised.
        sqlite3_blob_close(blob);
        if (rc != SQLITE_OK) {
            m_db.RaiseLast(rc);
        }
        return Variant(std::move(bytes));
    }
    // After a failed open the handle is null, and closing null does nothing.
    sqlite3_blob_close(blob);
    // The value is no blob any more, or the row has gone: read what stands there now.
    Statement stmt =
        m_db.Prepare("SELECT " + QuoteName(name) + " FROM " + QuoteName(table.deferred.table) + " WHERE _rowid_=?");
    sqlite3_bind_int64(stmt.get(), 1, table.rowIds[row]);
    const int rc = sqlite3_step(stmt.get());
    // A rowid matches one row at most, so a single step tells everything: a row, no row, or an
    // error.
    if (rc == SQLITE_ROW) {
        return ReadCell(stmt.get(), 0, table.columns[column].type);
    }
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    Raise(kErrFail, "找不到要读取的行。它可能已在最后一次读取后被删除。");
}

// Indexes count from 1, as SQLite numbers its marks.
void SqliteBackend::Bind(sqlite3_stmt* stmt, int index, const Variant& value) {
    // The value outlives the statement's step, so SQLite may read its text and bytes in place.
    const int rc = BindValue(stmt, index, value);
    if (rc != SQLITE_OK) {
        m_db.RaiseLast(rc);
    }
}

// The text depends on the table and the column names in their order, not on the values. Columns a
// and b give (?,?) for every row, so all such rows share one cached statement.
std::int64_t SqliteBackend::Insert(const std::string& table, const std::vector<detail::ColumnValue>& values) {
    std::string sql = "INSERT INTO " + QuoteName(table);
    if (values.empty()) {
        // SQLite accepts no empty column list, so a row without values needs this form.
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const detail::ColumnValue& v : values) {
            names += (names.empty() ? "" : ",") + QuoteName(v.column);
            marks += marks.empty() ? "?" : ",?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    sqlite3_stmt* stmt = CachedStatement(sql);
    // Declared before the binding so that it also takes effect when a bind or the step raises an
    // error.
    const StatementReset reset{stmt};
    for (std::size_t i = 0; i < values.size(); ++i) {
        Bind(stmt, static_cast<int>(i + 1), values[i].value);
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    // Read at once, because the next insert on this connection replaces it.
    return sqlite3_last_insert_rowid(m_db.Handle());
}

// The cache owns the returned statement. Use it up before asking for another: a new text may empty
// the cache and finalise it, as do RestrictToOwnDatabase and SetTablePolicy.
sqlite3_stmt* SqliteBackend::CachedStatement(const std::string& sql) {
    const auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        return found->second.get();
    }
    // With 16 statements kept, a seventeenth text drops them all, not just the oldest.
    if (m_cache.size() >= kCachedStatements) {
        m_cache.clear();
    }
    Statement stmt = m_db.Prepare(sql);
    return m_cache.emplace(sql, std::move(stmt)).first->second.get();
}

namespace {

// " WHERE a IS ? AND b IS ?" for the where-columns (IS matches null with null).
std::string WhereClause(const std::vector<detail::ColumnValue>& where) {
    // No columns give an empty clause, and then Update or Count covers the whole table.
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += (i == 0 ? " WHERE " : " AND ") + QuoteName(where[i].column) + " IS ?";
    }
    return sql;
}

// Needs at least one value; a SET with nothing after it is a syntax error in SQLite.
std::string SetClause(const std::vector<detail::ColumnValue>& values) {
    std::string sql = " SET ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i == 0 ? "" : ",") + QuoteName(values[i].column) + "=?";
    }
    return sql;
}

} // namespace

// The parameters are pointers, so what they point to must live until this returns. The result
// counts the rows matched, even where the new values equal the old; 0 means that no row matched.
long SqliteBackend::RunChange(const std::string& sql, const std::vector<const Variant*>& parameters) {
    Statement stmt = m_db.Prepare(sql);
    int index = 1;
    for (const Variant* v : parameters) {
        Bind(stmt.get(), index++, *v);
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) {
        m_db.RaiseLast(rc);
    }
    return sqlite3_changes(m_db.Handle());
}

long SqliteBackend::Update(const std::string& table, const std::vector<detail::ColumnValue>& values,
                           const std::vector<detail::ColumnValue>& where) {
    // New values go first because SET stands before WHERE: two values and one condition fill marks
    // 1, 2 and 3.
    std::vector<const Variant*> parameters;
    for (const detail::ColumnValue& v : values) {
        parameters.push_back(&v.value);
    }
    for (const detail::ColumnValue& v : where) {
        parameters.push_back(&v.value);
    }
    return RunChange("UPDATE " + QuoteName(table) + SetClause(values) + WhereClause(where), parameters);
}

long SqliteBackend::UpdateRow(const std::string& table, const std::vector<detail::ColumnValue>& values,
                              std::int64_t rowId) {
    std::vector<const Variant*> parameters;
    for (const detail::ColumnValue& v : values) {
        parameters.push_back(&v.value);
    }
    // A named local, since the list keeps only its address until RunChange has finished.
    const Variant id(static_cast<long long>(rowId));
    parameters.push_back(&id);
    return RunChange("UPDATE " + QuoteName(table) + SetClause(values) + " WHERE _rowid_=?", parameters);
}

long SqliteBackend::Count(const std::string& table, const std::vector<detail::ColumnValue>& where) {
    Statement stmt = m_db.Prepare("SELECT count(*) FROM " + QuoteName(table) + WhereClause(where));
    for (std::size_t i = 0; i < where.size(); ++i) {
        Bind(stmt.get(), static_cast<int>(i + 1), where[i].value);
    }
    const int rc = sqlite3_step(stmt.get());
    // count(*) yields one row even when nothing matches, so any other result is a failure.
    if (rc != SQLITE_ROW) {
        m_db.RaiseLast(rc);
    }
    return static_cast<long>(sqlite3_column_int64(stmt.get(), 0));
}

} // namespace ado::sqlite
