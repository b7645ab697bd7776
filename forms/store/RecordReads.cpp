/*
 * Reads single rows by id from ad02 and at01, and the picture of a document's first page. The
 * three row reads share one pattern: the result is emptied, OpenRows runs the query, and a null
 * recordset after a true answer means that no row has the id. Ids are escaped before they go into
 * the statement. ReadFirstPagePicture runs no query itself but works on document bytes already
 * read, and gets the picture through the caller's function.
 */
#include "forms/store/RecordReads.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "forms/document/FormDocument.h"

namespace forms {

namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

// Copies a binary column into a string, zero bytes included. A value of another kind, such as
// null, gives an empty string, so the caller can't tell it from an empty document.
std::string BytesOf(const ado::RecordsetPtr& rs, std::string_view column) {
    const ado::Variant value = rs->GetCollect(column);
    if (value.GetKind() != ado::Variant::Kind::Bytes) {
        return {};
    }
    const ado::Bytes& bytes = value.AsBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Opens the rows of the query; false when it fails. The recordset is null when no row came.
bool OpenRows(CDataAccess& db, const std::string& sql, ado::RecordsetPtr& rs) {
    rs = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, rs)) {
        return false;
    }
    if (rs->IsEOF()) {
        // An empty recordset is closed here, so callers close only one that has a row.
        rs->Close();
        rs = nullptr;
    }
    return true;
}

} // namespace

bool ReadStoredRecord(CDataAccess& db, const std::string& wid, std::optional<StoredRecord>& record) {
    // Emptied before the query, so that a record from an earlier call is not taken for this one
    // when the query fails.
    record.reset();
    ado::RecordsetPtr rs;
    if (!OpenRows(db,
                  "select RID,WJM,SJ,QSRQ,ZZRQ,ZT,BJXX,BZ,LX,TID,TCRC,NF,ZDJH,YJID,FS,NR from ad02 where wid='" +
                      SqlEscapeText(wid) + "'",
                  rs)) {
        return false;
    }
    if (!rs) {
        return true;
    }
    // Made only once a row is there, so a value in the optional means a found record. Only the
    // first row is read.
    StoredRecord& stored = record.emplace();
    ArchiveRecord& row = stored.row;
    row.rid = TextOf(rs, "RID");
    row.wjm = TextOf(rs, "WJM");
    row.qsrq = TextOf(rs, "QSRQ");
    row.zzrq = TextOf(rs, "ZZRQ");
    row.zt = TextOf(rs, "ZT");
    row.bjxx = TextOf(rs, "BJXX");
    row.bz = TextOf(rs, "BZ");
    row.lx = TextOf(rs, "LX");
    row.tid = TextOf(rs, "TID");
    row.tcrc = TextOf(rs, "TCRC");
    row.nf = TextOf(rs, "NF");
    row.zdjh = TextOf(rs, "ZDJH");
    row.yjid = TextOf(rs, "YJID");
    row.fs = TextOf(rs, "FS");
    row.nr = TextOf(rs, "NR");
    stored.document = BytesOf(rs, "SJ");
    rs->Close();
    return true;
}

bool ReadTemplateRow(CDataAccess& db, const std::string& tid, std::optional<TemplateRow>& row) {
    row.reset();
    ado::RecordsetPtr rs;
    if (!OpenRows(db, "select tid,tcrc,sj from at01 where tid='" + SqlEscapeText(tid) + "'", rs)) {
        return false;
    }
    if (rs) {
        row = TemplateRow{TextOf(rs, "tid"), TextOf(rs, "tcrc"), BytesOf(rs, "sj")};
        rs->Close();
    }
    return true;
}

bool ReadRecordDocument(CDataAccess& db, const std::string& wid, std::optional<std::string>& document) {
    document.reset();
    ado::RecordsetPtr rs;
    if (!OpenRows(db, "select sj from ad02 where wid='" + SqlEscapeText(wid) + "'", rs)) {
        return false;
    }
    if (rs) {
        document = BytesOf(rs, "sj");
        rs->Close();
    }
    return true;
}

FirstPagePicture ReadFirstPagePicture(std::string_view document,
                                      const std::function<PictureBytes(const std::string&, std::string&)>& read) {
    FirstPagePicture first;
    first.fileId = FormDocument::FirstPictureId(document);
    if (first.fileId.empty()) {
        return first;
    }
    // The reason goes to the reader by reference and then to the decoder, so whichever step fails
    // can leave its own text there. The file id stays set even when no picture could be had.
    if (const PictureBytes bytes = read(first.fileId, first.reason)) {
        first.decoded = DecodePagePicture(bytes->data(), bytes->size(), first.reason);
    }
    return first;
}

} // namespace forms
