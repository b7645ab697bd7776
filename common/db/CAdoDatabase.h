#pragma once

#include "common/db/CDataAccess.h"
#include "platform/ado/Connection.h"
#include "platform/ado/core/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The database kinds of CAdoDatabase.
inline constexpr int kDbJet = 0;
inline constexpr int kDbSqlServer = 1;
inline constexpr int kDbOracle = 2;
inline constexpr int kDbAccessOdbc = 3;

// CDataAccess on a database reached through the data components (platform/ado): an Access file (kinds
// 0 and 3, an SQLite file here), a SQL Server database (1) or an Oracle schema (2). Writes m_strError
// only on failure, in the forms "错误原因:" + cause, "错误原因:%s\nSQL:%s" for a batch and
// "连接失败!错误原因:" + cause for a connect.
class CAdoDatabase : public CDataAccess {
public:
    CAdoDatabase() = default;
    ~CAdoDatabase() override = default;

    // Stores the five values, then opens the connection unless it is open already.
    [[nodiscard]] bool Connect(int iDbType, std::string strSource, std::string strCatalog, std::string strUser,
                               std::string strPassword);
    std::string BuildConnectionString() const;
    void RefreshConnectionString();
    void Close();
    bool IsOpen() const;

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) override;
    [[nodiscard]] bool DoOpenRecordsetForward(std::string strSql, ado::RecordsetPtr pRecordset) override;
    // Kept prepared on an Access-kind file, prepared at its first run (again after a failed one, and on a
    // connection opened since); on a server database the values are written into the text.
    std::unique_ptr<PreparedRead> DoPrepareRead(std::string strSql) override;
    [[nodiscard]] bool DoExecute(std::string strSql) override;
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& arrStatements) override;
    // Both through ApplyBlobWrite. A record's failure reads "错误原因：" + cause, as the data service answers it.
    [[nodiscard]] bool DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) override;
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) override;

public:
    std::string QueryValue(std::string strSql) override;
    void LendTo(std::thread::id thread) override;
    // The connection's interrupt (ado::Connection::Interrupt): safe from another thread while it is open.
    void Interrupt() override;
    // Brings a data file made by an earlier build to the current file format (see
    // ado::Connection::UpgradeFileFormat); nothing to do for server databases.
    bool UpgradeFileFormat();
    int GetRecordCount(std::string strSql);

    // The user tables named by the filter ("'AD01','AD02'"; all when empty) and their columns, all
    // names upper-cased.
    void GetSchema(std::vector<std::string>& arrTables, std::vector<std::string>& arrColumnTables,
                   std::vector<std::string>& arrColumns, std::string strFilter);
    void QueryFirstRow(std::string strSql, std::vector<std::string>& arrValues);
    void QueryColumn(std::string strSql, std::vector<std::string>& arrValues);
    void QueryRows(std::string strSql, std::vector<std::string>& arrRows);

    // The cause of a failure: its description, or the system's message for its code.
    static std::string ErrorCause(const ado::Error& error);
    // Makes a new empty Access-kind file, never over a file that is there; on failure the cause.
    [[nodiscard]] static bool CreateAccessFile(const std::string& path, std::string* cause = nullptr);

    std::string m_strCatalog;
    std::string m_strSource;
    std::string m_strUser;
    std::string m_strPassword;
    ado::ConnectionPtr m_pConnection;
    std::string m_strConnectionString;
    // Set before Connect by the data service, which opens a connection per worker: an Access-kind file
    // with a password is then shared by the connections of this process and kept from every other program.
    bool m_bSharedInProcess = false;
    // Set before Connect by the program for its own database: an Access-kind file with a password is kept from
    // every other program, and further connections of this process read beside this one (SecondConnection).
    bool m_bReadersBeside = false;
    // What opens another connection to this database, with its parameters as they are now, on whichever thread
    // calls it; the connection is null when it cannot be opened.
    std::function<std::unique_ptr<CAdoDatabase>()> SecondConnection() const;

protected:
    [[nodiscard]] bool ExecuteBatchReporting(const std::vector<std::string>& arrStatements,
                                             ui::WorkMonitor* monitor) override;

private:
    friend class AdoPreparedRead;
    bool RunBatch(const std::vector<std::string>& arrStatements, ui::WorkMonitor* monitor);
    void SetError(const ado::Error& error);
    bool OpenWith(const std::string& strSql, const ado::RecordsetPtr& pRecordset, long cursorType, long options);
    // Opens a recordset of our own for the row queries; null (with the error) on failure.
    ado::RecordsetPtr OpenOwn(const std::string& strSql);
    void GetAccessSchema(std::vector<std::string>& arrTables, std::vector<std::string>& arrColumnTables,
                         std::vector<std::string>& arrColumns, const std::string& strFilter);
    void GetCatalogueSchema(const std::string& strSql, std::vector<std::string>& arrTables,
                            std::vector<std::string>& arrColumnTables, std::vector<std::string>& arrColumns);
};

// Appends the first field's text of the current row and of every following row, leaving the
// recordset at its end, open. False when a row could not be read or a value has no text.
bool CollectFirstColumn(const ado::RecordsetPtr& pRecordset, std::vector<std::string>& arrValues);
