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
        wids.push_back(CFuncString::VariantToString(rs->GetCollect(0L)));
    }
    rs->Close();
    return true;
}

// The id is known already: reading it again would walk the whole document stored before it.
RecordDocumentReader::RecordDocumentReader(CDataAccess& db)
    : m_db(db), m_query(db.PrepareRead("select rid,sj from ad02 where wid=?")) {}

RecordDocumentReader::~RecordDocumentReader() = default;

bool RecordDocumentReader::Read(const std::string& wid, std::string& error) {
    m_found = false;
    m_rid.clear();
    m_document = {};
    if (!m_query->Run({ado::Variant(wid)})) {
        error = m_db.m_strError;
        return false;
    }
    if (m_query->IsEOF()) {
        return true;
    }
    m_found = true;
    m_rid = CFuncString::VariantToString(m_query->Value(0));
    if (m_query->KindOf(1) == ado::Variant::Kind::Bytes) {
        m_document = m_query->Bytes(1);
    }
    if (m_document.empty()) {
        Finish(); // nothing to hold
    }
    return true;
}

void RecordDocumentReader::Finish() {
    m_document = {};
    m_query->Finish();
}

std::optional<OfflineRecord> FirstOfflineRecord(CDataAccess& db) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    std::optional<OfflineRecord> record;
    if (db.OpenRecordset("select b.MC, a.WJM,a.wid,a.rid FROM AD02 a INNER JOIN AD01 b ON a.RID = b.ID order by a.wjm",
                         rs) &&
        !rs->IsEOF()) {
        record = OfflineRecord{TextOf(rs, "rid"), TextOf(rs, "MC"), TextOf(rs, "wid")};
    }
    rs->Close();
    return record;
}

} // namespace archive
