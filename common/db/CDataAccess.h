#pragma once

#include "common/db/PreparedRead.h"
#include "common/db/RecordRows.h"
#include "platform/ado/Recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ui {
class WorkMonitor;
}

// The one door to the database: the data operations, whose own bodies only fail, and the text of the
// last failure. CAdoDatabase works on a database through the data components; the data channel sends
// each operation to the data service. String arguments are taken by value: an operation never changes
// the caller's text.
class CDataAccess {
public:
    CDataAccess() = default;
    virtual ~CDataAccess() = default;
    CDataAccess(const CDataAccess&) = delete;
    CDataAccess& operator=(const CDataAccess&) = delete;

    // Opens the caller's recordset on the statement: on the first row, counted, movable both ways.
    [[nodiscard]] bool OpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) {
        return DoOpenRecordset(std::move(strSql), std::move(pRecordset));
    }
    // The same for one pass from the first row to the last: a database of its own hands the rows over as they
    // are read, blobs included, instead of holding them all; elsewhere the rows come as OpenRecordset gives them.
    [[nodiscard]] bool OpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) {
        return DoOpenRecordsetForward(std::move(strSql), std::move(pRecordset));
    }
    // The query, with places ("?") for values, to be run again and again with other values: a database of its own
    // prepares it once and hands a cell's bytes over where it holds them (a read per record costs no statement of
    // its own and no copy of its document); elsewhere each run is the query with the values written into its
    // text, opened as OpenRecordsetForward opens it. Never null; a query that cannot be prepared fails its runs.
    std::unique_ptr<PreparedRead> PrepareRead(std::string strSql) { return DoPrepareRead(std::move(strSql)); }
    // Runs the statements in order as one unit; on a failure none of them is kept.
    [[nodiscard]] bool ExecuteBatch(const std::vector<std::string>& arrStatements) {
        return DoExecuteBatch(arrStatements);
    }
    // The same, telling the monitor how far the statements are (SetPos, Tick) where this database runs them one
    // by one itself; the data channel sends them as one request.
    [[nodiscard]] bool ExecuteBatch(const std::vector<std::string>& arrStatements, ui::WorkMonitor& monitor) {
        return ExecuteBatchReporting(arrStatements, &monitor);
    }
    // Writes the blob request (BuildBlobRequest): its statement, then its one row with the bytes in its blob
    // column, all or none. A database of its own runs it in one transaction (the caller's, when one is open)
    // and leaves the blob column without a value when no bytes are given; the data channel sends it as one
    // request.
    [[nodiscard]] bool WriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) {
        return DoWriteBlob(std::move(strSpec), pBytes);
    }
    // Writes an archive record's rows, all or none: in one transaction on a database of its own, as one
    // request of the data channel. The monitor, when given, hears of every row written here.
    [[nodiscard]] bool WriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) {
        return DoWriteRecord(rows, monitor);
    }
    [[nodiscard]] bool Execute(std::string strSql) { return DoExecute(std::move(strSql)); }
    // The first field of the first row as text; empty when there is no row, the value is null or the
    // query fails.
    virtual std::string QueryValue(std::string strSql);
    // Asks for a newer main program (network mode only).
    [[nodiscard]] bool RequestUpdate(std::string strVersion) { return DoRequestUpdate(std::move(strVersion)); }
    // True when every operation is a request to the data service (network mode), for the few rows whose
    // content the modes keep apart.
    virtual bool IsRemote() const { return false; }
    // The runner of long work lends a database of this process to its worker for one step: until it is lent to
    // none (a default id) again, every other thread is refused. A database of the data service is never lent: the
    // worker has a connection of its own (ConnectionForWorker).
    virtual void LendTo(std::thread::id /*thread*/) {}
    // A connection of a worker's own to the same database, where the database is reached through a connection that
    // belongs to the thread that made it (the data service's): the worker's requests never pass that thread. Null
    // where the database is lent instead (LendTo).
    virtual std::shared_ptr<CDataAccess> ConnectionForWorker() { return nullptr; }
    // Called from another thread while one thread uses the database (the program closing under a reader's read):
    // the operation under way ends at once, failed, and so does every one after it. The database is given up
    // after it; one that cannot be interrupted lets its operation end by itself.
    virtual void Interrupt() {}

    // The database kind; its values belong to the implementation (-1 until one sets it).
    int m_iDbType = -1;
    // The text of the last failure; an implementation writes it, callers read it after a failure.
    std::string m_strError;

protected:
    // The operations as each database does them. The calls above are the door: a compiler does not look through
    // a virtual call for a dropped result, so every caller goes through a plain one that it does look at. The
    // hooks stay protected in every database, so that no caller can reach one past the door.
    [[nodiscard]] virtual bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset);
    [[nodiscard]] virtual bool DoOpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset);
    // This one writes the values into the query's text for each run.
    virtual std::unique_ptr<PreparedRead> DoPrepareRead(std::string strSql);
    [[nodiscard]] virtual bool DoExecuteBatch(const std::vector<std::string>& arrStatements);
    [[nodiscard]] virtual bool DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes);
    [[nodiscard]] virtual bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor);
    [[nodiscard]] virtual bool DoExecute(std::string strSql);
    [[nodiscard]] virtual bool DoRequestUpdate(std::string strVersion);
    [[nodiscard]] virtual bool ExecuteBatchReporting(const std::vector<std::string>& arrStatements,
                                                     ui::WorkMonitor* /*monitor*/) {
        return DoExecuteBatch(arrStatements);
    }
};
