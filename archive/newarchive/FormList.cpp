/*
 * Reads what the new-archive dialogs offer: the forms of a kind from at01, and from ad02 the
 * person's years and the archive to copy from. The statement builders are kept apart from the
 * functions that run them. LoadFormList reports a failed read to its caller, whereas StoredYears
 * and CopySourceWid have no failure result of their own.
 */
#include "archive/newarchive/FormList.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <cstdio>

namespace newarchive {

std::string FormListStatement(int kind) {
    return "select tmc,tid  from AT01 where lx=" + std::to_string(kind) + " order by xh";
}

// The width of 2 is a minimum: 7 gives "07." and 100 gives "100." before the name. The buffer
// holds the longest 32-bit int with its sign.
std::string NumberedFormName(int n, const std::string& name) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", n);
    return std::string(number) + "." + name;
}

bool LoadFormList(CDataAccess& db, int kind, std::vector<FormListRow>& rows) {
    rows.clear();
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(FormListStatement(kind), rs)) {
        return false;
    }
    // The number is the row's position in the result, not its xh, so rows with xh 1, 2 and 4 are
    // shown as 01, 02 and 03.
    for (int n = 1; !rs->IsEOF(); ++n, rs->MoveNext()) {
        FormListRow row;
        row.name = CFuncString::VariantToString(rs->GetCollect("tmc"));
        row.tid = CFuncString::VariantToString(rs->GetCollect("tid"));
        row.text = NumberedFormName(n, row.name);
        rows.push_back(std::move(row));
    }
    rs->Close();
    return true;
}

std::string StoredYearsStatement(const std::string& personId) {
    return "select distinct nf from ad02 where rid='" + SqlEscapeText(personId) + "' order by nf desc";
}

std::string CopySourceStatement(const std::string& templateId, const std::string& year, const std::string& personId) {
    // The year goes into the statement without quotes, so nothing but digits may pass: "2024"
    // does, while "" and "2024a" give an empty statement.
    if (year.empty() || year.find_first_not_of("0123456789") != std::string::npos) {
        return {};
    }
    return "select wid from ad02 where tid='" + SqlEscapeText(templateId) + "' and nf=" + year + " and rid='" +
           SqlEscapeText(personId) + "'";
}

std::vector<std::string> StoredYears(CDataAccess& db, const std::string& personId) {
    std::vector<std::string> years;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // A failed read leaves the list empty, which the caller cannot tell from a person without
    // archives.
    if (db.OpenRecordset(StoredYearsStatement(personId), rs)) {
        for (; !rs->IsEOF(); rs->MoveNext()) {
            years.push_back(CFuncString::VariantToString(rs->GetCollect("nf")));
        }
        rs->Close();
    }
    return years;
}

std::string CopySourceWid(CDataAccess& db, const std::string& templateId, const std::string& year,
                          const std::string& personId) {
    const std::string statement = CopySourceStatement(templateId, year, personId);
    // The empty statement is the builder's sign for an unusable year and must not reach the
    // database.
    return statement.empty() ? std::string() : db.QueryValue(statement);
}

} // namespace newarchive
