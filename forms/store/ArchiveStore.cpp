#include "forms/store/ArchiveStore.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "platform/ado/DataTypes.h"
#include "platform/sys/FileBytes.h"
#include "platform/ui/core/WorkMonitor.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace forms {

namespace {

constexpr const char* kEmptyRowQuery = "select * from ad02 where 1=0";
constexpr const char* kEmptyFileRowQuery = "select * from ad03 where 1=0";
constexpr const char* kBlobColumn = "sj";
constexpr const char* kIdColumn = "wid";
constexpr const char* kFileUnreadable = "文件打开失败";
constexpr const char* kCausePrefix = "错误原因：";
constexpr const char* kNoRecordId = "记录没有WID";

using Values = std::vector<std::pair<std::string, std::string>>;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

std::string CauseOf(const ado::Error& error) {
    return kCausePrefix + CAdoDatabase::ErrorCause(error);
}

Values RecordValues(const ArchiveRecord& record) {
    Values values;
    for (const auto& [column, value] : record.Columns()) {
        values.emplace_back(std::string(column), *value);
    }
    return values;
}

Values FileValues(const ArchiveRecord& record, const AttachmentFile& file) {
    return {{"RID", record.rid},   {"WID", record.wid},    {"PID", file.parentId},
            {"ID", file.fileId},   {"WJM", file.fileName}, {"BZ", file.remark},
            {"LRR", file.creator}, {"WJDX", file.size},    {"RQ", file.date}};
}

SharedBytes ReadShared(const std::string& path) {
    std::optional<std::string> bytes = sys::ReadFileBytes(path, kMaxArchiveFileBytes);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    auto shared = std::make_shared<std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    bytes.reset();
    return shared;
}

bool FillRow(const ado::RecordsetPtr& rs, const StoredRow& row) {
    if (!rs->AddNew()) {
        return false;
    }
    ado::Field sj = rs->GetField(kBlobColumn);
    if (!sj.AppendChunk(row.pBlob ? ado::Variant(row.pBlob) : ado::Variant(ado::Bytes()))) {
        return false;
    }
    for (const auto& [column, value] : row.arrValues) {
        if (!rs->PutCollect(column, ado::ValueOfText(value, rs->GetField(column).GetType()))) {
            return false;
        }
    }
    return rs->Update();
}

StoreOutcome Refused(std::string error) {
    return {StoreFailure::Database, std::move(error)};
}

// Adds one row to the empty row set of the query; the failure, or none.
std::optional<std::string> AddRow(CAdoDatabase& db, const char* query, const StoredRow& row) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(query, rs)) {
        return db.m_strError;
    }
    std::optional<std::string> failure;
    if (!FillRow(rs, row)) {
        failure = CauseOf(rs->GetLastError());
        rs->CancelUpdate();
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    return failure;
}

} // namespace

std::string DeleteArchiveStatement(const std::string& wid) {
    return "delete from ad02 where wid='" + SqlEscapeText(wid) + "'";
}

const std::string* RecordId(const RecordRows& rows) {
    for (const auto& [column, value] : rows.record.arrValues) {
        if (column.size() == 3 &&
            std::equal(column.begin(), column.end(), kIdColumn, [](char a, char b) { return (a | 0x20) == b; })) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::string> StoreRecordRows(CAdoDatabase& db, const RecordRows& rows, ui::WorkMonitor* monitor) {
    const std::string* wid = RecordId(rows);
    if (wid == nullptr) {
        return std::string(kCausePrefix) + kNoRecordId;
    }
    const ado::ConnectionPtr connection = db.m_pConnection;
    if (!connection) {
        return CauseOf(ado::Error(ado::kErrPointer, ""));
    }
    if (!connection->BeginTrans()) {
        return CauseOf(connection->GetLastError());
    }
    std::optional<std::string> failure;
    if (!connection->Execute(DeleteArchiveStatement(*wid))) {
        failure = CauseOf(connection->GetLastError());
    }
    for (std::size_t i = 0; !failure && i < rows.arrStatements.size(); ++i) {
        if (!connection->Execute(rows.arrStatements[i])) {
            failure = CauseOf(connection->GetLastError());
        }
    }
    if (!failure) {
        failure = AddRow(db, kEmptyRowQuery, rows.record);
    }
    for (std::size_t i = 0; !failure && i < rows.arrFiles.size(); ++i) {
        if (monitor != nullptr) {
            monitor->Tick();
        }
        failure = AddRow(db, kEmptyFileRowQuery, rows.arrFiles[i]);
    }
    if (!failure && connection->CommitTrans()) {
        return std::nullopt;
    }
    if (!failure) {
        failure = CauseOf(connection->GetLastError());
    }
    if (connection->InTransaction()) {
        connection->RollbackTrans();
    }
    return failure;
}

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path,
                             const RecordExtras& extras, ui::WorkMonitor* monitor) {
    RecordRows rows;
    rows.record = {RecordValues(record), ReadShared(path)};
    if (!rows.record.pBlob) {
        return {StoreFailure::FileUnreadable, kFileUnreadable};
    }
    for (const AttachmentFile& file : extras.files) {
        SharedBytes picture = ReadShared(file.localPath);
        if (!picture) {
            return {StoreFailure::FileUnreadable, std::string(kFileUnreadable) + "：" + file.localPath};
        }
        rows.arrFiles.push_back({FileValues(record, file), std::move(picture)});
        if (monitor != nullptr) {
            monitor->Tick();
        }
    }
    rows.arrStatements = extras.statements;
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        if (std::optional<std::string> failure = StoreRecordRows(*local, rows, monitor)) {
            return Refused(std::move(*failure));
        }
        return {};
    }
    if (!db.WriteRecord(rows)) {
        return Refused(db.m_strError);
    }
    return {};
}

} // namespace forms
