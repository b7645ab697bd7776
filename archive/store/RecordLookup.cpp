/*
 * Each function sends one select over the caller's connection and hands the answer back as plain
 * values; nothing is kept between calls. Single facts go through QueryValue, while the list and
 * the first record walk a recordset, and an id placed in a where clause is quoted by SqlQuoteText
 * first.
 */
#include "archive/store/RecordLookup.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

namespace archive {
namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

int RecordKindOf(CDataAccess& db, const std::string& wid) {
    return CFuncString::StringToInt(db.QueryValue("select lx from ad02 where wid=" + SqlQuoteText(wid)));
}

std::string RecordOwnerOf(CDataAccess& db, const std::string& wid) {
    return db.QueryValue("select rid from ad02 where wid=" + SqlQuoteText(wid));
}

bool ListRecordIds(CDataAccess& db, std::vector<std::string>& wids, std::string& error) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select wid from ad02", rs)) {
        error = db.m_strError;
        return false;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        // Ids are appended: what the caller already had in wids stays in front of them.
        wids.push_back(CFuncString::VariantToString(rs->GetCollect(0L)));
    }
    rs->Close();
    return true;
}

std::optional<OfflineRecord> FirstOfflineRecord(CDataAccess& db) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    std::optional<OfflineRecord> record;
    // The inner join drops records whose RID matches no AD01 row, and IsEOF is asked only once the
    // open has succeeded.
    if (db.OpenRecordset("select b.MC, a.WJM,a.wid,a.rid FROM AD02 a INNER JOIN AD01 b ON a.RID = b.ID order by a.wjm",
                         rs) &&
        !rs->IsEOF()) {
        record = OfflineRecord{TextOf(rs, "rid"), TextOf(rs, "MC"), TextOf(rs, "wid")};
    }
    rs->Close();
    return record;
}

} // namespace archive
