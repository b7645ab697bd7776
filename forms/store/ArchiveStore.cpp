#include "forms/store/ArchiveStore.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "common/file/FileBytes.h"

#include <optional>

namespace forms {

namespace {

constexpr const char* kEmptyRowQuery = "select * from ad02 where 1=0";
constexpr const char* kFileUnreadable = "文件打开失败";
constexpr const char* kCausePrefix = "错误原因：";

std::string CauseOf(const ado::Error& error) {
    return kCausePrefix + CAdoDatabase::ErrorCause(error);
}

bool IsTextType(int type) {
    switch (type) {
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adVarWChar:
    case ado::adLongVarWChar:
        return true;
    default:
        return false;
    }
}

bool FillRow(const ado::RecordsetPtr& rs, const ArchiveRecord& record, const std::string& bytes) {
    if (!rs->AddNew()) {
        return false;
    }
    ado::Field sj = rs->GetField("sj");
    if (!sj.AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())))) {
        return false;
    }
    for (const auto& [column, value] : record.Columns()) {
        // An empty date or number (a record without its date) is no value rather than a text that
        // the column cannot take.
        const bool none = value->empty() && !IsTextType(rs->GetField(column).GetType());
        if (!rs->PutCollect(column, none ? ado::Variant() : ado::Variant(*value))) {
            return false;
        }
    }
    return rs->Update();
}

StoreOutcome Refused(std::string error) {
    return {StoreFailure::Database, std::move(error)};
}

StoreOutcome StoreLocally(CAdoDatabase& db, const ArchiveRecord& record, const std::string& bytes) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    if (!connection) {
        return Refused(CauseOf(ado::Error(ado::kErrPointer, "")));
    }
    if (!connection->BeginTrans()) {
        return Refused(CauseOf(connection->GetLastError()));
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    StoreOutcome outcome;
    if (!connection->Execute(DeleteArchiveStatement(record.wid))) {
        outcome = Refused(CauseOf(connection->GetLastError()));
    } else if (!db.OpenRecordset(kEmptyRowQuery, rs)) {
        outcome = Refused(db.m_strError);
    } else if (!FillRow(rs, record, bytes)) {
        outcome = Refused(CauseOf(rs->GetLastError()));
        rs->CancelUpdate();
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    if (outcome.Stored() && connection->CommitTrans()) {
        return outcome;
    }
    if (outcome.Stored()) {
        outcome = Refused(CauseOf(connection->GetLastError()));
    }
    if (connection->InTransaction()) {
        connection->RollbackTrans();
    }
    return outcome;
}

StoreOutcome StoreThroughChannel(CDataAccess& db, const ArchiveRecord& record, const std::string& bytes) {
    BlobRequest request;
    request.strPreStatement = DeleteArchiveStatement(record.wid);
    request.strRowQuery = kEmptyRowQuery;
    for (const auto& [column, value] : record.Columns()) {
        request.arrValues.emplace_back(std::string(column), *value);
    }
    request.strBlobColumn = "sj";
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    if (!db.WriteBlob(BuildBlobRequest(request), &data)) {
        return Refused(db.m_strError);
    }
    return {};
}

} // namespace

std::string DeleteArchiveStatement(const std::string& wid) {
    return "delete from ad02 where wid='" + SqlEscapeText(wid) + "'";
}

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path) {
    const std::optional<std::string> bytes = ReadFileBytes(path, kMaxArchiveFileBytes);
    if (!bytes || bytes->empty()) {
        return {StoreFailure::FileUnreadable, kFileUnreadable};
    }
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, record, *bytes);
    }
    return StoreThroughChannel(db, record, *bytes);
}

} // namespace forms
