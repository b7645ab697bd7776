/*
 * Reads a document whole into memory, builds the column values of its ad02 row and writes both
 * through whichever kind of database it is given. StoreDocumentRecord is the entry: it stops
 * before touching the database when there are no bytes to store, and otherwise hands the same
 * column list to StoreLocally or to a blob request. Both ways delete the row with the document's
 * wid first, so storing an id again replaces its row instead of adding a second.
 */
#include "archive/DocumentRecordStore.h"

#include "common/checksum/CCrc32.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/db/SqlText.h"
#include "common/file/FileBytes.h"
#include "common/text/CFuncString.h"
#include "platform/ado/DataTypes.h"

#include <optional>
#include <utility>
#include <vector>

namespace archive {
namespace {

// No row satisfies 1=0, so the recordset opens empty but with the table's columns, ready for
// AddNew, and no stored document is fetched.
constexpr const char* kEmptyRow = "select * from ad02 where 1=0";
constexpr const char* kCausePrefix = "错误原因：";

// The record's columns besides its document, as texts.
std::vector<std::pair<std::string, std::string>> RecordColumns(const AutoImportDocument& document,
                                                               const std::string& user, const std::string& crc) {
    // Taken once, so that ZZRQ and NF come from the same moment: NF is the first four characters
    // of this text.
    const std::string now = CFuncString::GetCurrentTimeString(true);
    return {{"RID", document.personId},
            {"WJM", document.name},
            {"NR", ""},
            {"LRR", user},
            {"QSRQ", document.date},
            {"ZZRQ", now},
            {"ZT", "0"},
            {"BZ", ""},
            {"LX", std::to_string(document.kind)},
            {"SBZT", "0"},
            {"WID", document.wid},
            // No template: an empty text, not NULL, so that the archive list, which leaves out the
            // penalty records by their template id, shows the document.
            {"TID", ""},
            {"WCRC", crc},
            {"NF", now.substr(0, 4)},
            {"YJID", "0"},
            {"FS", "0"}};
}

std::string DeleteStatement(const std::string& wid) {
    return "delete from ad02 where wid=" + SqlQuoteText(wid);
}

bool StoreLocally(CAdoDatabase& db, const std::vector<std::pair<std::string, std::string>>& columns,
                  const std::string& wid, const std::string& bytes, std::string& error) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    if (!connection || !connection->BeginTrans()) {
        // Without a connection there is no error object to ask, so the message is then the bare
        // prefix.
        error = kCausePrefix + (connection ? CAdoDatabase::ErrorCause(connection->GetLastError()) : std::string());
        return false;
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The && chain stops at the first step that fails, so a failed delete adds no row. The
    // document goes in as a chunk of SJ before the plain columns are set.
    bool stored = connection->Execute(DeleteStatement(wid)) && rs->Open(kEmptyRow, connection) && rs->AddNew() &&
                  rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())));
    for (const auto& [column, value] : columns) {
        // An empty date or number is no value rather than a text the column cannot take.
        const bool none = value.empty() && !ado::IsTextType(rs->GetField(column).GetType());
        // Once stored is false no further value is put; the loop just runs out and the branch
        // below undoes the work.
        stored = stored && rs->PutCollect(column, none ? ado::Variant() : ado::Variant(value));
    }
    stored = stored && rs->Update();
    if (!stored) {
        // The recordset's own error comes first; a code of 0 there means the connection failed
        // instead, as with the delete. The message is built before the cancel and the rollback, so
        // that it tells of the failed step and not of the clean-up.
        const ado::Error& cause = rs->GetLastError().GetCode() != 0 ? rs->GetLastError() : connection->GetLastError();
        error = kCausePrefix + CAdoDatabase::ErrorCause(cause);
        rs->CancelUpdate();
        connection->RollbackTrans();
        return false;
    }
    rs->Close();
    if (!connection->CommitTrans()) {
        error = kCausePrefix + CAdoDatabase::ErrorCause(connection->GetLastError());
        connection->RollbackTrans();
        return false;
    }
    return true;
}

} // namespace

bool StoreDocumentRecord(CDataAccess& db, const AutoImportDocument& document, const std::string& user,
                         std::string& error) {
    const std::optional<std::string> bytes = ReadFileBytes(document.path, kMaxDocumentBytes);
    // An empty file is refused like an unreadable one, so no record without a document is made.
    if (!bytes || bytes->empty()) {
        error = kDocumentUnreadable;
        return false;
    }
    const auto columns = RecordColumns(document, user, GetFileCrc32String(document.path));
    if (auto* local = dynamic_cast<CAdoDatabase*>(&db)) {
        return StoreLocally(*local, columns, document.wid, *bytes, error);
    }
    BlobRequest request;
    // The delete travels inside the request, ahead of the row, and takes the place of the local
    // transaction's first step.
    request.strPreStatement = DeleteStatement(document.wid);
    request.strRowQuery = kEmptyRow;
    request.arrValues = columns;
    request.strBlobColumn = "SJ";
    const std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
    if (!db.WriteBlob(BuildBlobRequest(request), &data)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

} // namespace archive
