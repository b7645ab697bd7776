/*
 * Writes one template row to at01, with or without a file behind it. An empty path leads to a
 * plain insert; otherwise the file is read and checked first, then the delete of the old row, the
 * new values and the file content go to the database as one blob request. Failures of reading or
 * checking therefore leave the table as it was.
 */
#include "forms/templates/TemplateStore.h"

#include "common/checksum/CCrc32.h"
#include "common/db/CDataAccess.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "platform/sys/files/FileBytes.h"

#include <optional>

namespace forms {

namespace {

constexpr int kFormTemplate = 0;
// The condition matches no row, so the query yields the columns of at01 but no data.
constexpr const char* kEmptyRowQuery = "select * from at01 where 1=0";

std::string DeleteStatement(const std::string& tid) {
    return "delete from at01 where tid='" + SqlEscapeText(tid) + "'";
}

bool InsertWithoutFile(CDataAccess& db, int lx, int xh, const std::string& tid, const std::string& tmc,
                       std::string& error) {
    // The text values sit inside quotes in the template and so are escaped; xh, qx and lx stand
    // unquoted and are numbers.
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
    // Only form templates must have content; other kinds may be stored from a file of zero bytes.
    if (lx == kFormTemplate && bytes->empty()) {
        error = "模板文件为空：" + path;
        return false;
    }
    BlobRequest request;
    // Storing an id again replaces its row, whatever kind that row had, since the delete looks at
    // tid alone.
    request.strPreStatement = DeleteStatement(tid);
    request.strRowQuery = kEmptyRowQuery;
    request.arrValues = {
        {"XH", std::to_string(xh)},        {"TID", tid}, {"TMC", tmc}, {"QX", "0"}, {"LX", std::to_string(lx)},
        {"TCRC", GetFileCrc32String(path)}};
    request.strBlobColumn = "SJ";
    const std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
    // The data service keeps the file of every kind; a database of its own only a form template's.
    const bool withFile = lx == kFormTemplate || db.IsRemote();
    // Without the file the row is still written, and its TCRC still holds the checksum of the file
    // on disk, which is why the file must be readable for every kind.
    if (!db.WriteBlob(BuildBlobRequest(request), withFile ? &data : nullptr)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

} // namespace forms
