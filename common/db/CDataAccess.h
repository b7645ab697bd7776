#pragma once

#include "common/db/RecordRows.h"
#include "platform/ado/Recordset.h"

#include <cstdint>
#include <string>
#include <vector>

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
    virtual bool OpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset);
    // Runs the statements in order as one unit; on a failure none of them is kept.
    virtual bool ExecuteBatch(const std::vector<std::string>& arrStatements);
    // Writes one row with a blob column in one request (network mode only).
    virtual bool WriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes);
    // Writes an archive record's rows in one request, all or none (network mode only; on a database of
    // its own the record store runs the transaction itself).
    virtual bool WriteRecord(const RecordRows& rows);
    virtual bool Execute(std::string strSql);
    // The first field of the first row as text; empty when there is no row, the value is null or the
    // query fails.
    virtual std::string QueryValue(std::string strSql);
    // Asks for a newer main program (network mode only).
    virtual bool RequestUpdate(std::string strVersion);

    // The database kind; its values belong to the implementation (-1 until one sets it).
    int m_iDbType = -1;
    // The text of the last failure; an implementation writes it, callers read it after a failure.
    std::string m_strError;
};
