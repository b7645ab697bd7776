/*
 * Reads single AD03 rows by id, in a form suited to each caller: a string copy, a shared buffer,
 * or the name together with the data. The three readers on the database object open their own
 * recordset and close it once the values are taken. The file name alone goes through the session
 * instead, which returns plain rows.
 */
#include "archive/store/BlobStore.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "forms/hooks/ArchiveSession.h"

namespace archive {

std::optional<std::string> ReadImageBlob(CDataAccess& db, const std::string& id) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select sj from ad03 where id='" + SqlEscapeText(id) + "'", rs)) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    if (!rs->IsEOF()) {
        // Engaging the optional here separates a row without data, which gives an empty string,
        // from a missing row, which gives nothing.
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

std::shared_ptr<const ado::Bytes> ReadImageBytes(CDataAccess& db, const std::string& id) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select sj from ad03 where id='" + SqlEscapeText(id) + "'", rs)) {
        return nullptr;
    }
    std::shared_ptr<const ado::Bytes> bytes;
    if (!rs->IsEOF()) {
        const ado::Variant sj = rs->GetCollect("sj");
        // A row whose value is not bytes, such as a database null, gives an empty buffer, so a
        // null pointer keeps its meaning of no row or a failed query.
        bytes = sj.GetKind() == ado::Variant::Kind::Bytes ? sj.SharedBytes() : std::make_shared<const ado::Bytes>();
    }
    rs->Close();
    return bytes;
}

std::optional<StoredFile> ReadStoredFile(CDataAccess& db, const std::string& id) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select sj,wjm from ad03 where id='" + SqlEscapeText(id) + "'", rs) || rs->IsEOF()) {
        return std::nullopt;
    }
    StoredFile file{CFuncString::VariantToString(rs->GetCollect("wjm")), rs->GetCollect("sj")};
    rs->Close();
    // Unlike the image readers, a row without bytes counts as no attachment at all.
    if (file.data.GetKind() != ado::Variant::Kind::Bytes) {
        return std::nullopt;
    }
    return file;
}

std::optional<std::string> StoredFileName(forms::ArchiveSession& session, const std::string& id) {
    auto rows = session.QueryRows("select wjm from ad03 where id=" + SqlQuoteText(id));
    // The tests run in this order because each one makes the next access valid.
    if (!rows || rows->empty() || rows->front().empty()) {
        return std::nullopt;
    }
    return rows->front().front();
}

} // namespace archive
