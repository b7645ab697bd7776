#include "archive/store/BlobStore.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "platform/sys/FileBytes.h"

#include <vector>

namespace archive {

namespace {

constexpr const char* kEmptyRowQuery = "select * from ad03 where 1=0";
constexpr const char* kDateColumn = "RQ";

// The row's values; an attachment without a date leaves the date column out, so it holds no value
// rather than an empty text that a date column refuses.
std::vector<std::pair<std::string, std::string>> ColumnValues(const AttachmentRow& row) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"RID", row.strRid}, {"WID", row.strWid}, {"PID", row.strPid}, {"ID", row.strId},
        {"WJM", row.strWjm}, {"BZ", row.strBz},   {"LRR", row.strLrr}, {"WJDX", row.strWjdx}};
    if (!row.strRq.empty()) {
        values.emplace_back(kDateColumn, row.strRq);
    }
    return values;
}

bool StoreLocally(CAdoDatabase& db, const AttachmentRow& row, ado::Bytes bytes, std::string& error) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(kEmptyRowQuery, rs)) {
        error = db.m_strError;
        return false;
    }
    bool stored = rs->AddNew() && rs->GetField("SJ").AppendChunk(ado::Variant(std::move(bytes)));
    for (const auto& [column, value] : ColumnValues(row)) {
        stored = stored && rs->PutCollect(column, ado::Variant(value));
    }
    stored = stored && rs->Update();
    if (!stored) {
        error = "错误原因:" + CAdoDatabase::ErrorCause(rs->GetLastError());
        rs->CancelUpdate();
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    return stored;
}

bool StoreThroughChannel(CDataAccess& db, const AttachmentRow& row, const ado::Bytes& bytes, std::string& error) {
    BlobRequest request;
    // The request's first place holds a statement; this one deletes nothing.
    request.strPreStatement = "delete from ad03 where 1=0";
    request.strRowQuery = kEmptyRowQuery;
    request.arrValues = ColumnValues(row);
    request.strBlobColumn = "SJ";
    if (!db.WriteBlob(BuildBlobRequest(request), &bytes)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> ReadImageBlob(CDataAccess& db, const std::string& id) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select sj from ad03 where id='" + SqlEscapeText(id) + "'", rs)) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    if (!rs->IsEOF()) {
        bytes.emplace();
        ado::Field sj = rs->GetField("sj");
        const long size = sj.GetActualSize();
        if (size > 0) {
            const ado::Variant chunk = sj.GetChunk(size);
            if (chunk.GetKind() == ado::Variant::Kind::Bytes) {
                const ado::Bytes& data = chunk.AsBytes();
                bytes->assign(data.begin(), data.end());
            }
        }
    }
    rs->Close();
    return bytes;
}

bool StoreAttachmentFile(CDataAccess& db, const AttachmentRow& row, std::size_t maxBytes, std::string& error) {
    error.clear();
    std::optional<ado::Bytes> bytes = sys::ReadFileBytesAs<ado::Bytes>(row.strPath, maxBytes);
    if (!bytes) {
        error = "文件无法读取：" + row.strPath;
        return false;
    }
    if (bytes->empty()) {
        error = "文件为空：" + row.strPath;
        return false;
    }
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, row, std::move(*bytes), error);
    }
    return StoreThroughChannel(db, row, *bytes, error);
}

} // namespace archive
