#include "archive/store/BlobStore.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "common/file/FileBytes.h"

#include <vector>

namespace archive {

namespace {

constexpr const char* kEmptyRowQuery = "select * from ad03 where 1=0";

std::vector<std::pair<std::string, std::string>> ColumnValues(const AttachmentRow& row) {
    return {{"RID", row.strRid}, {"WID", row.strWid}, {"PID", row.strPid},   {"ID", row.strId}, {"WJM", row.strWjm},
            {"BZ", row.strBz},   {"LRR", row.strLrr}, {"WJDX", row.strWjdx}, {"RQ", row.strRq}};
}

bool StoreLocally(CAdoDatabase& db, const AttachmentRow& row, const std::string& bytes, std::string& error) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(kEmptyRowQuery, rs)) {
        error = db.m_strError;
        return false;
    }
    bool stored = rs->AddNew() && rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())));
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

bool StoreThroughChannel(CDataAccess& db, const AttachmentRow& row, const std::string& bytes, std::string& error) {
    BlobRequest request;
    // The request's first place holds a statement; this one deletes nothing.
    request.strPreStatement = "delete from ad03 where 1=0";
    request.strRowQuery = kEmptyRowQuery;
    request.arrValues = ColumnValues(row);
    request.strBlobColumn = "SJ";
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    if (!db.WriteBlob(BuildBlobRequest(request), &data)) {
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
    const std::optional<std::string> bytes = ReadFileBytes(row.strPath, maxBytes);
    if (!bytes) {
        error = "文件无法读取：" + row.strPath;
        return false;
    }
    if (bytes->empty()) {
        error = "文件为空：" + row.strPath;
        return false;
    }
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, row, *bytes, error);
    }
    return StoreThroughChannel(db, row, *bytes, error);
}

} // namespace archive
