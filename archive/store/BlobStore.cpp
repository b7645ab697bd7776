#include "archive/store/BlobStore.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

namespace archive {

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

} // namespace archive
