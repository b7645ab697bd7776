/*
 * Loads a person's archive page from ad02 in two queries that the template id keeps apart:
 * ordinary archives, and penalty records. LoadArchiveRows runs both; archive rows pass through
 * ReadArchiveRow and then AddArchiveRow, which sets the group label and the place, while penalty
 * rows have their zdjh text split into fields. The database does the sorting, and the rows keep
 * that order except for main volumes. The rectangles of the rows are left at their defaults here.
 */
#include "archive/page/ArchiveRows.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

namespace archive {

namespace {

std::string Text(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

// Starts with a space because it is appended directly to the finished where clause.
const char* OrderClause(int sortOrder) {
    switch (sortOrder) {
    case kSortByYear:
        return " order by NF desc,wjm";
    case kSortByName:
        return " order by wjm";
    case kSortByCreated:
        return " order by qsrq";
    case kSortByModified:
        return " order by zzrq";
    default:
        return "";
    }
}

ArchiveRow ReadArchiveRow(const ado::RecordsetPtr& rs) {
    ArchiveRow row;
    row.strWJM = Text(rs, "WJM");
    row.strLRR = Text(rs, "LRR");
    row.strQSRQ = Text(rs, "QSRQ");
    row.strZZRQ = Text(rs, "ZZRQ");
    row.strSBRQ = Text(rs, "SBRQ");
    // Kept as text for the test below, which compares the stored characters before they become a
    // number.
    const std::string sbzt = Text(rs, "SBZT");
    row.strNF = Text(rs, "NF");
    row.strTID = Text(rs, "TID");
    row.strWID = Text(rs, "WID");
    row.nLevel = CFuncString::StringToInt(Text(rs, "zt"));
    row.strBZ = Text(rs, "bz");
    row.nKind = CFuncString::StringToInt(Text(rs, "lx"));
    // The date of receipt belongs to imported archives only.
    if (sbzt == "0" || sbzt == "1") {
        row.strSBRQ.clear();
    }
    row.nSBZT = CFuncString::StringToInt(sbzt);
    return row;
}

} // namespace

// In SQL a comparison with NULL is not true, so a plain tid<> test leaves out rows whose tid is
// NULL; the SQL Server form turns NULL into an empty text first and keeps them. The opening quote
// of the template id is part of either branch, and the closing one follows the id.
std::string ArchiveListStatement(const std::string& personId, bool sqlServer, int sortOrder) {
    std::string sql = "select WJM,NF,TID,WID,lrr,qsrq,zzrq,sbrq,sbzt,zt,bz,lx\tFROM AD02  where rid='" +
                      SqlEscapeText(personId) + (sqlServer ? "' and isnull(tid,'')<>'" : "' and tid<>'") +
                      kPenaltyTemplateId + "'";
    return sql + OrderClause(sortOrder);
}

std::string PenaltyListStatement(const std::string& personId) {
    return "select wid,zdjh,lx from ad02 where rid='" + SqlEscapeText(personId) + "' and tid='" + kPenaltyTemplateId +
           "' order by qsrq";
}

void AddArchiveRow(std::vector<ArchiveRow>& rows, ArchiveRow row, int sortOrder) {
    // The mark may stand anywhere in the name and is tested before the sort order, so a main
    // volume goes to the front in every order. Adding A and then B leaves B, A.
    if (row.strWJM.find(kMainVolumeMark) != std::string::npos) {
        row.strGroup = kMainVolumeMark;
        rows.insert(rows.begin(), std::move(row));
        return;
    }
    if (sortOrder == kSortByYear) {
        // "2023-05-01" gives the label "2023".
        row.strGroup = row.strQSRQ.size() >= 4 ? row.strQSRQ.substr(0, 4) : std::string();
    } else {
        row.strGroup = kSupplementLabel;
    }
    rows.push_back(std::move(row));
}

void SplitPenaltyParticulars(const std::string& zdjh, PenaltyRow& row) {
    std::vector<std::string> parts;
    CFuncString::SplitString(zdjh, '|', parts);
    // All or nothing, since with another number of parts it is unclear which text belongs to which
    // field. Clearing also wipes what a reused row held before.
    if (parts.size() != 5) {
        row.strTime.clear();
        row.strSanction.clear();
        row.strReason.clear();
        row.strAuthority.clear();
        row.strDocNo.clear();
        return;
    }
    row.strTime = parts[0];
    row.strSanction = parts[1];
    row.strReason = parts[2];
    row.strAuthority = parts[3];
    row.strDocNo = parts[4];
}

bool LoadArchiveRows(CDataAccess& db, const std::string& personId, bool sqlServer, int sortOrder, PageRows& rows) {
    rows.archives.clear();
    rows.penalties.clear();
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(ArchiveListStatement(personId, sqlServer, sortOrder), rs)) {
        return false;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        AddArchiveRow(rows.archives, ReadArchiveRow(rs), sortOrder);
    }
    rs->Close();
    if (!db.OpenRecordset(PenaltyListStatement(personId), rs)) {
        // The first list was already filled; it is emptied again so that a failure does not leave
        // half a page.
        rows.archives.clear();
        return false;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        PenaltyRow row;
        row.strWID = Text(rs, "wid");
        row.nKind = CFuncString::StringToInt(Text(rs, "lx"));
        SplitPenaltyParticulars(Text(rs, "zdjh"), row);
        rows.penalties.push_back(std::move(row));
    }
    rs->Close();
    return true;
}

} // namespace archive
