#include "forms/store/ArchiveStore.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "common/file/FileBytes.h"
#include "platform/ado/DataTypes.h"
#include "platform/ui/core/WorkMonitor.h"

#include <optional>

namespace forms {

namespace {

constexpr const char* kEmptyRowQuery = "select * from ad02 where 1=0";
constexpr const char* kEmptyFileRowQuery = "select * from ad03 where 1=0";
constexpr const char* kFileUnreadable = "文件打开失败";
constexpr const char* kCausePrefix = "错误原因：";

using Values = std::vector<std::pair<std::string, std::string>>;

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

// The record's files as they are to be written, each with its bytes.
struct FileRow {
    Values values;
    std::string bytes;
};

bool FillRow(const ado::RecordsetPtr& rs, const Values& values, const std::string& bytes) {
    if (!rs->AddNew()) {
        return false;
    }
    ado::Field sj = rs->GetField("sj");
    if (!sj.AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())))) {
        return false;
    }
    for (const auto& [column, value] : values) {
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
std::optional<std::string> AddRow(CAdoDatabase& db, const char* query, const Values& values, const std::string& bytes) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(query, rs)) {
        return db.m_strError;
    }
    std::optional<std::string> failure;
    if (!FillRow(rs, values, bytes)) {
        failure = CauseOf(rs->GetLastError());
        rs->CancelUpdate();
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    return failure;
}

StoreOutcome StoreLocally(CAdoDatabase& db, const ArchiveRecord& record, const std::string& bytes,
                          const std::vector<FileRow>& files, const std::vector<std::string>& statements,
                          ui::WorkMonitor& monitor) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    if (!connection) {
        return Refused(CauseOf(ado::Error(ado::kErrPointer, "")));
    }
    if (!connection->BeginTrans()) {
        return Refused(CauseOf(connection->GetLastError()));
    }
    std::optional<std::string> failure;
    if (!connection->Execute(DeleteArchiveStatement(record.wid))) {
        failure = CauseOf(connection->GetLastError());
    }
    for (std::size_t i = 0; !failure && i < statements.size(); ++i) {
        if (!connection->Execute(statements[i])) {
            failure = CauseOf(connection->GetLastError());
        }
    }
    if (!failure) {
        failure = AddRow(db, kEmptyRowQuery, RecordValues(record), bytes);
    }
    for (std::size_t i = 0; !failure && i < files.size(); ++i) {
        monitor.Tick();
        failure = AddRow(db, kEmptyFileRowQuery, files[i].values, files[i].bytes);
    }
    if (!failure && connection->CommitTrans()) {
        return {};
    }
    if (!failure) {
        failure = CauseOf(connection->GetLastError());
    }
    if (connection->InTransaction()) {
        connection->RollbackTrans();
    }
    return Refused(*failure);
}

StoreOutcome StoreThroughChannel(CDataAccess& db, const ArchiveRecord& record, const std::string& bytes,
                                 const std::vector<FileRow>& files, const std::vector<std::string>& statements) {
    BlobRequest request;
    request.strPreStatement = DeleteArchiveStatement(record.wid);
    request.strRowQuery = kEmptyRowQuery;
    request.arrValues = RecordValues(record);
    request.strBlobColumn = "sj";
    request.arrStatements = statements;
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    for (const FileRow& file : files) {
        request.arrRows.push_back({kEmptyFileRowQuery, file.values, "SJ", file.bytes.size()});
        data.insert(data.end(), file.bytes.begin(), file.bytes.end());
    }
    if (!db.WriteBlob(BuildBlobRequest(request), &data)) {
        return Refused(db.m_strError);
    }
    return {};
}

} // namespace

std::string DeleteArchiveStatement(const std::string& wid) {
    return "delete from ad02 where wid='" + SqlEscapeText(wid) + "'";
}

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path,
                             const RecordExtras& extras, ui::WorkMonitor* monitor) {
    ui::NoWorkMonitor quiet;
    ui::WorkMonitor& progress = monitor != nullptr ? *monitor : quiet;
    const std::optional<std::string> bytes = ReadFileBytes(path, kMaxArchiveFileBytes);
    if (!bytes || bytes->empty()) {
        return {StoreFailure::FileUnreadable, kFileUnreadable};
    }
    std::vector<FileRow> files;
    for (const AttachmentFile& file : extras.files) {
        std::optional<std::string> picture = ReadFileBytes(file.localPath, kMaxArchiveFileBytes);
        if (!picture || picture->empty()) {
            return {StoreFailure::FileUnreadable, std::string(kFileUnreadable) + "：" + file.localPath};
        }
        files.push_back({FileValues(record, file), std::move(*picture)});
        progress.Tick();
    }
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, record, *bytes, files, extras.statements, progress);
    }
    return StoreThroughChannel(db, record, *bytes, files, extras.statements);
}

} // namespace forms
