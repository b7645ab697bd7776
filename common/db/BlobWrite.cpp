/*
 * Turns blob requests and archive records into a BlobWrite and applies such a write to a database
 * as one unit. BlobWriteOf and RecordWrite merely build the statements and rows; ApplyBlobWrite is
 * the step that touches the database. It begins a transaction if none is running, lets ApplySteps
 * run the statements and then add the rows through AddRow and FillRow, and ends the transaction it
 * began. In these writing steps a failure travels up as a text, and an empty optional means
 * success.
 */
#include "common/db/BlobWrite.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/core/WorkMonitor.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kNotOpen = "数据库没有打开";
constexpr const char* kRecordQuery = "select * from ad02 where 1=0";
constexpr const char* kFileQuery = "select * from ad03 where 1=0";
constexpr const char* kRecordBlobColumn = "sj";
constexpr const char* kFileBlobColumn = "SJ";
constexpr const char* kIdColumn = "wid";

std::string CauseOf(const ado::RecordsetPtr& rs) {
    return CAdoDatabase::ErrorCause(rs->GetLastError());
}

// The new row of the recordset with the row's values and bytes; the cause when it cannot be written.
std::optional<std::string> FillRow(const ado::RecordsetPtr& rs, const BlobRow& row) {
    if (!rs->AddNew()) {
        return CauseOf(rs);
    }
    // A null pBlob skips the column, while a pointer to an empty vector still reaches AppendChunk.
    // RecordWrite relies on that difference when it fills in empty bytes.
    if (row.row.pBlob) {
        ado::Field blob = rs->GetField(row.strBlobColumn);
        if (!blob.IsValid()) {
            return std::string(kUnknownColumn);
        }
        if (!blob.AppendChunk(ado::Variant(row.row.pBlob))) {
            return CauseOf(rs);
        }
    }
    for (const auto& [column, value] : row.row.arrValues) {
        // The field is looked up before its value is set because its type decides how ValueOfText
        // converts the text, and because a missing column is told by its own message.
        const ado::Field field = rs->GetField(column);
        if (!field.IsValid()) {
            return std::string(kUnknownColumn);
        }
        if (!rs->PutCollect(column, ado::ValueOfText(value, field.GetType()))) {
            return CauseOf(rs);
        }
    }
    if (!rs->Update()) {
        return CauseOf(rs);
    }
    return std::nullopt;
}

// Adds one row to the empty row set of its query; the cause of the failure, or nothing.
std::optional<std::string> AddRow(CAdoDatabase& db, const BlobRow& row) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(row.strRowQuery, rs)) {
        return CauseOf(rs);
    }
    std::optional<std::string> failure = FillRow(rs, row);
    if (failure) {
        // FillRow can stop anywhere after AddNew with the new row half filled; cancelling drops
        // that pending row before the recordset is closed.
        rs->CancelUpdate();
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    return failure;
}

// Stops at the first failure and undoes nothing itself: what already ran stays in the transaction
// until its owner rolls it back.
std::optional<std::string> ApplySteps(CAdoDatabase& db, const BlobWrite& write, ui::WorkMonitor* monitor) {
    for (const std::string& statement : write.arrStatements) {
        if (monitor != nullptr) {
            monitor->Tick();
        }
        if (!db.Execute(statement)) {
            return CAdoDatabase::ErrorCause(db.m_pConnection->GetLastError());
        }
    }
    for (const BlobRow& row : write.arrRows) {
        if (monitor != nullptr) {
            monitor->Tick();
        }
        if (std::optional<std::string> failure = AddRow(db, row)) {
            return failure;
        }
    }
    return std::nullopt;
}

// A WID that matches no row deletes nothing, so new and replaced records take the same road.
std::string DeleteRecordStatement(const std::string& wid) {
    return "delete from ad02 where wid='" + SqlEscapeText(wid) + "'";
}

} // namespace

std::optional<std::string> ApplyBlobWrite(CAdoDatabase& db, const BlobWrite& write, ui::WorkMonitor* monitor) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    if (!connection) {
        return std::string(kNotOpen);
    }
    // Asked before BeginTrans, since afterwards both cases would look alike and the function could
    // not tell whether the transaction is its own to end.
    const bool own = !connection->InTransaction();
    if (own && !connection->BeginTrans()) {
        return CAdoDatabase::ErrorCause(connection->GetLastError());
    }
    std::optional<std::string> failure = ApplySteps(db, write, monitor);
    if (!own) {
        return failure;
    }
    if (!failure && connection->CommitTrans()) {
        return std::nullopt;
    }
    // No failure at this point means that CommitTrans was refused. Its cause is read before the
    // roll-back makes another call on the connection.
    if (!failure) {
        failure = CAdoDatabase::ErrorCause(connection->GetLastError());
    }
    if (connection->InTransaction()) {
        // The failure above is the one told; a roll-back that fails as well still commits nothing.
        (void)connection->RollbackTrans();
    }
    return failure;
}

BlobWrite BlobWriteOf(const BlobRequest& request, const std::vector<std::uint8_t>* bytes) {
    BlobWrite write;
    if (!request.strPreStatement.empty()) {
        write.arrStatements.push_back(request.strPreStatement);
    }
    BlobRow row{request.strRowQuery, request.strBlobColumn, {request.arrValues, nullptr}};
    if (bytes != nullptr) {
        // The bytes are copied, so the write does not depend on how long the caller keeps its
        // buffer.
        row.row.pBlob = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
    }
    write.arrRows.push_back(std::move(row));
    return write;
}

// The pointer leads into the given rows and is good as long as they are neither changed nor
// destroyed. The first matching column wins.
const std::string* RecordId(const RecordRows& rows) {
    for (const auto& [column, value] : rows.record.arrValues) {
        // Setting bit 0x20 lowers an ASCII letter ('W' 0x57 becomes 'w' 0x77), so WID, Wid and wid
        // all match. The size test comes first and keeps the comparison within kIdColumn.
        if (column.size() == 3 &&
            std::equal(column.begin(), column.end(), kIdColumn, [](char a, char b) { return (a | 0x20) == b; })) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<BlobWrite> RecordWrite(const RecordRows& rows) {
    const std::string* wid = RecordId(rows);
    if (wid == nullptr) {
        return std::nullopt;
    }
    BlobWrite write;
    write.arrStatements.reserve(rows.arrStatements.size() + 1);
    // The delete comes first, so the old row is gone before the new one with the same WID is
    // added. A record with one statement and two files gives two statements and three rows.
    write.arrStatements.push_back(DeleteRecordStatement(*wid));
    write.arrStatements.insert(write.arrStatements.end(), rows.arrStatements.begin(), rows.arrStatements.end());
    // A record's row and its files' rows always fill their blob column, with no bytes as an empty one.
    const auto withBlob = [](const StoredRow& row) {
        StoredRow filled = row;
        if (!filled.pBlob) {
            filled.pBlob = std::make_shared<const std::vector<std::uint8_t>>();
        }
        return filled;
    };
    write.arrRows.reserve(rows.arrFiles.size() + 1);
    write.arrRows.push_back({kRecordQuery, kRecordBlobColumn, withBlob(rows.record)});
    for (const StoredRow& file : rows.arrFiles) {
        write.arrRows.push_back({kFileQuery, kFileBlobColumn, withBlob(file)});
    }
    return write;
}
