#pragma once

#include "platform/ado/core/CellStore.h"
#include "platform/ado/core/Variant.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a connection asks of the database behind it. Internal to the stand-in: every call raises Error
// on failure.
namespace ado {

// The tables a restricted connection may use: the rows of some, the definition of others. A name is
// asked as the statement writes it.
struct TablePolicy {
    std::function<bool(std::string_view table)> mayUseRows;
    std::function<bool(std::string_view table)> mayChangeDefinition;
};

} // namespace ado

namespace ado::detail {

struct ColumnInfo {
    std::string name;
    int type = 0; // field data-type code
    long definedSize = 0;
    bool nullable = true;
    std::string baseTable; // the table and column the value comes from, when known
    std::string baseColumn;
};

// A column named with its type and a value converted to that type.
struct ColumnValue {
    std::string column;
    int type = 0;
    Variant value;
};

// Blob cells left in the database until they are asked for. SQLite finds a row again by its rowid
// (ResultTable::rowIds), ODBC by the key values the row holds.
struct DeferredBlobs {
    std::uint64_t source = 0;            // the backend that holds them (Backend::Serial)
    std::string table;                   // the table the rows come from
    std::vector<bool> columns;           // one per result column: its blobs may stay behind
    std::vector<std::size_t> keyColumns; // ODBC: the result columns that hold the table's key
    std::vector<std::string> keyNames;   // and the key's column names in the table
    std::vector<bool> pending;           // one per cell: still in the database
    bool Any() const { return !columns.empty(); }
};

// The rows of one result, held in memory (blobs may stay behind, see DeferredBlobs).
struct ResultTable {
    bool hasRows = false; // false: the statement yields no result set (an update, a DDL statement)
    std::vector<ColumnInfo> columns;
    CellStore cells;
    DeferredBlobs deferred;
    // Where the rows come from one table of an SQLite database, each row's rowid: its identity for
    // updates and for its deferred blobs.
    bool rowIdentity = false;
    std::vector<std::int64_t> rowIds;
    // The bytes its values took as they were read (counted against the connection's result guard).
    std::size_t bytes = 0;

    std::size_t RowCount() const { return cells.RowCount(); }
    void SetColumns(std::vector<ColumnInfo> list) {
        columns = std::move(list);
        cells.SetWidth(columns.size());
    }
};

// The rows of a statement handed out one at a time (a forward-only recordset): only the row being read
// is held, its blobs included.
class RowStream {
public:
    virtual ~RowStream() = default;
    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    // The next row's values, one per column; false after the last row.
    virtual bool Next(std::vector<Variant>& row) = 0;
    // The backend that hands out the rows (Backend::Serial); they cannot be read once it is gone.
    std::uint64_t Source() const { return m_source; }

protected:
    std::vector<ColumnInfo> m_columns;
    std::uint64_t m_source = 0;
};

// A statement prepared once and run again and again with other values in its places ("?"), its rows read
// forward one at a time. A cell's text or bytes can be read where the database holds them, until the next
// Next or Run.
class PreparedRows {
public:
    virtual ~PreparedRows() = default;
    const std::vector<ColumnInfo>& Columns() const { return m_columns; }
    // Runs the statement again with the values in its places, in order; the rows of the run before are let go.
    // Before the first row: Next moves onto it.
    virtual void Run(const std::vector<Variant>& values) = 0;
    // The next row; false after the last.
    virtual bool Next() = 0;
    // Ends the run before its last row: the database lets go of what it holds for it (a read it keeps open).
    virtual void Finish() = 0;
    virtual Variant::Kind KindOf(std::size_t column) = 0;
    virtual Variant Value(std::size_t column) = 0;
    // The text or the bytes of a cell of the current row in place; empty for a cell of another kind.
    virtual std::string_view InPlace(std::size_t column) = 0;
    // The backend that runs the statement (Backend::Serial); it cannot run once that is gone.
    std::uint64_t Source() const { return m_source; }

protected:
    std::vector<ColumnInfo> m_columns;
    std::uint64_t m_source = 0;
};

class Backend {
public:
    Backend();
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Tells this backend apart from every other one of the process, also from one made later at the
    // same address.
    std::uint64_t Serial() const { return m_serial; }

    virtual void Execute(const std::string& sql, long* recordsAffected) = 0;
    virtual ResultTable Query(const std::string& sql) = 0;
    // The rows of the statement one at a time; null for a statement without rows, which has then run.
    // This base reads the whole result first and hands it out row by row.
    virtual std::unique_ptr<RowStream> Stream(const std::string& sql);
    // The statement prepared to be run again and again; null where this database keeps no statement (the
    // caller then writes the values into the statement's text each time). A statement without rows is refused.
    virtual std::unique_ptr<PreparedRows> Prepare(const std::string& /*sql*/) { return nullptr; }
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    // One new row; its rowid where the database has one, else 0.
    virtual std::int64_t Insert(const std::string& table, const std::vector<ColumnValue>& values) = 0;
    // Changes the rows whose where-columns hold the given values (null matches null); returns the count.
    virtual long Update(const std::string& table, const std::vector<ColumnValue>& values,
                        const std::vector<ColumnValue>& where) = 0;
    // Changes the one row with the rowid; returns the count (SQLite only).
    virtual long UpdateRow(const std::string& table, const std::vector<ColumnValue>& values, std::int64_t rowId);
    // The number of rows whose where-columns hold the given values.
    virtual long Count(const std::string& table, const std::vector<ColumnValue>& where) = 0;
    // The columns that identify a row of the table (its primary key, else a unique index); empty when none.
    virtual std::vector<std::string> KeyColumns(const std::string& table) = 0;

    // The value of a blob cell that the query left in the database.
    virtual Variant ReadDeferred(const ResultTable& table, std::size_t row, std::size_t column) = 0;

    // Schema rowsets with the OLE DB column names.
    virtual ResultTable Schema(long schema, const std::vector<Variant>& restrictions) = 0;

    // Refuses statements that reach outside the database (attaching files, pragmas, extensions).
    virtual void RestrictToOwnDatabase(bool on) = 0;

    // Rewrites what earlier builds stored in a form other tools cannot read; rows are kept.
    virtual void UpgradeFileFormat() {}

    // While restricted, statements reach only the tables of the policy and make no triggers, views or
    // temporary objects. A backend that cannot tell leaves it to its callers.
    virtual void SetTablePolicy(TablePolicy /*policy*/) {}

    // Copies what the write-ahead log holds into the database and empties the log, without waiting for
    // anyone: a reader or writer of the process still using the log keeps it (tried again next time).
    virtual void EmptyLog() {}
    // Copies what the write-ahead log holds into the database as far as its readers let, while writers go
    // on (it holds nothing a writer waits for); the log stays as long.
    virtual void CopyLog() {}
    // The bytes of the write-ahead log beside the file; 0 when there is none.
    virtual std::uint64_t LogBytes() const { return 0; }

    // Statements running past the deadline are stopped and fail; none while unset. Set and cleared on the
    // thread that uses the connection.
    using TimePoint = std::chrono::steady_clock::time_point;
    void SetDeadline(std::optional<TimePoint> deadline) {
        m_deadline = deadline;
        m_stoppedByDeadline = false;
        m_interrupted = false;
        DeadlineChanged();
    }
    // True when a statement since the deadline was set was stopped for it.
    virtual bool StoppedByDeadline() const { return m_stoppedByDeadline; }
    // Called on the connection's thread now and then while a statement runs under a deadline (as often as
    // the deadline is looked at); none while empty. A backend that cannot tell never calls it.
    using ProgressWatch = std::function<void()>;
    void SetProgressWatch(ProgressWatch watch) { m_progressWatch = std::move(watch); }
    // From another thread while the connection works: the statement running now stops and fails, and so
    // does every one after it until the deadline is set again.
    void Interrupt() {
        m_interrupted = true;
        InterruptNow();
    }

    // What the results of one statement may take: the guard is asked with the bytes its values have taken
    // so far as they are read, and past what it allows the statement fails with kErrOutOfMemory; one value
    // may be at most valueLimit bytes (0: no limit of ours). None while the guard is empty.
    using ResultGuard = std::function<bool(std::size_t bytes)>;
    void SetResultGuard(ResultGuard guard, std::size_t valueLimit) {
        m_resultGuard = std::move(guard);
        m_valueLimit = valueLimit;
        ResultLimitChanged();
    }
    // Adds the bytes of values read to a statement's count; raises kErrOutOfMemory when the guard refuses.
    static void CountResult(const ResultGuard& guard, std::size_t& bytes, std::size_t more);

protected:
    virtual void DeadlineChanged() {}
    virtual void InterruptNow() {}
    virtual void ResultLimitChanged() {}
    ResultGuard m_resultGuard;
    ProgressWatch m_progressWatch;
    std::size_t m_valueLimit = 0;
    std::optional<TimePoint> m_deadline;
    std::atomic<bool> m_stoppedByDeadline{false};
    std::atomic<bool> m_interrupted{false};

private:
    std::uint64_t m_serial;
};

} // namespace ado::detail
