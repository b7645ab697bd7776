#include "forms/templates/TemplateStore.h"

#include "common/checksum/CCrc32.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "platform/sys/FileBytes.h"

#include <optional>

namespace forms {

namespace {

constexpr int kFormTemplate = 0;
constexpr const char* kEmptyRowQuery = "select * from at01 where 1=0";

std::string DeleteStatement(const std::string& tid) {
    return "delete from at01 where tid='" + SqlEscapeText(tid) + "'";
}

bool InsertWithoutFile(CDataAccess& db, int lx, int xh, const std::string& tid, const std::string& tmc,
                       std::string& error) {
    const std::string sql =
        FillSqlTemplate("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (#xh#,'#tid#','#tmc#',#qx#,#lx#,'#tcrc#')",
                        {{"xh", std::to_string(xh)},
                         {"tid", SqlEscapeText(tid)},
                         {"tmc", SqlEscapeText(tmc)},
                         {"qx", "0"},
                         {"lx", std::to_string(lx)},
                         {"tcrc", ""}});
    if (!db.Execute(sql)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

bool FillRow(const ado::RecordsetPtr& rs, int lx, int xh, const std::string& tid, const std::string& tmc,
             const std::string& crc, const std::string& bytes) {
    if (!rs->AddNew()) {
        return false;
    }
    if (lx == kFormTemplate && !bytes.empty()) {
        ado::Field sj = rs->GetField("SJ");
        if (!sj.AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())))) {
            return false;
        }
    }
    return rs->PutCollect("XH", ado::Variant(xh)) && rs->PutCollect("TID", ado::Variant(tid)) &&
           rs->PutCollect("TMC", ado::Variant(tmc)) && rs->PutCollect("QX", ado::Variant(0)) &&
           rs->PutCollect("LX", ado::Variant(lx)) && rs->PutCollect("TCRC", ado::Variant(crc)) && rs->Update();
}

bool StoreLocally(CAdoDatabase& db, int lx, int xh, const std::string& tid, const std::string& tmc,
                  const std::string& crc, const std::string& bytes, std::string& error) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    // Inside the caller's transaction (several templates stored as one unit) the caller commits or
    // rolls back.
    const bool own = connection && !connection->InTransaction();
    if (!connection || (own && !connection->BeginTrans())) {
        error = "错误原因:" +
                (connection ? CAdoDatabase::ErrorCause(connection->GetLastError()) : std::string("数据库没有打开"));
        return false;
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    bool stored = db.Execute(DeleteStatement(tid)) && db.OpenRecordset(kEmptyRowQuery, rs);
    if (stored && !FillRow(rs, lx, xh, tid, tmc, crc, bytes)) {
        error = "错误原因:" + CAdoDatabase::ErrorCause(rs->GetLastError());
        rs->CancelUpdate();
        stored = false;
    } else if (!stored) {
        error = db.m_strError;
    }
    if (rs->GetState() == ado::adStateOpen) {
        rs->Close();
    }
    if (stored && (!own || connection->CommitTrans())) {
        return true;
    }
    if (stored) {
        error = "错误原因:" + CAdoDatabase::ErrorCause(connection->GetLastError());
    }
    if (own && connection->InTransaction()) {
        connection->RollbackTrans();
    }
    return false;
}

bool StoreThroughChannel(CDataAccess& db, int lx, int xh, const std::string& tid, const std::string& tmc,
                         const std::string& crc, const std::string& bytes, std::string& error) {
    BlobRequest request;
    request.strPreStatement = DeleteStatement(tid);
    request.strRowQuery = kEmptyRowQuery;
    request.arrValues = {{"XH", std::to_string(xh)}, {"TID", tid}, {"TMC", tmc}, {"QX", "0"},
                         {"LX", std::to_string(lx)}, {"TCRC", crc}};
    request.strBlobColumn = "SJ";
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    if (!db.WriteBlob(BuildBlobRequest(request), &data)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

} // namespace

bool StoreTemplateFile(CDataAccess& db, int lx, const std::string& path, int xh, const std::string& tid,
                       const std::string& tmc, std::string& error) {
    error.clear();
    if (path.empty()) {
        return InsertWithoutFile(db, lx, xh, tid, tmc, error);
    }
    const std::optional<std::string> bytes = sys::ReadFileBytes(path, kMaxTemplateFileBytes);
    if (!bytes) {
        error = "模板文件无法读取：" + path;
        return false;
    }
    if (lx == kFormTemplate && bytes->empty()) {
        error = "模板文件为空：" + path;
        return false;
    }
    const std::string crc = GetFileCrc32String(path);
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, lx, xh, tid, tmc, crc, *bytes, error);
    }
    return StoreThroughChannel(db, lx, xh, tid, tmc, crc, *bytes, error);
}

} // namespace forms
