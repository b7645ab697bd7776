/*
 * Checks records one at a time against the search conditions, and reads from the database the id
 * sets that two of those conditions need. The results of QueryCardIds and QueryTreatmentIds belong
 * in cardIds and treatmentIds before Matches runs, as Matches itself queries nothing. An empty
 * text or an absent set lets every record pass, whereas a set that is present but empty lets none
 * pass.
 */
#include "org/search/PersonSearch.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/tree/OrgNode.h"

namespace search {

namespace {

bool Differs(const std::string& condition, const std::string& value) {
    return !condition.empty() && condition != value;
}

bool Lacks(const std::string& value, const std::string& part) {
    return !part.empty() && value.find(part) == std::string::npos;
}

// A statement that fails gives the same empty set as one without rows, and the error is not passed
// on.
std::set<std::string> ReadIds(CDataAccess& db, const std::string& sql) {
    std::set<std::string> ids;
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, rs)) {
        return ids;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        ids.insert(CFuncString::VariantToString(rs->GetCollect(0L)));
    }
    rs->Close();
    return ids;
}

// "LSB_" and the initials of the title, or empty when they are no SQL name.
std::string TableOf(const std::string& title) {
    // The initials become part of the SQL text as a name, where quoting them as a value would not
    // do, so anything but an identifier is turned away.
    const std::string initials = CFuncString::GetPinyinInitials(title);
    return IsSqlIdentifier(initials) ? "LSB_" + initials : std::string();
}

} // namespace

bool Matches(const OrgNode& node, const SearchConditions& c) {
    if (Differs(c.unit, node.DW) || Differs(c.rank, node.ZJ) || Differs(c.post, node.ZW) || Differs(c.state, node.ZT) ||
        Differs(c.education, node.XL) || Differs(c.politics, node.ZZMM)) {
        return false;
    }
    const int from = CFuncString::StringToInt(c.ageFrom);
    const int to = CFuncString::StringToInt(c.ageTo);
    // Both bounds are inclusive, and one below 1 leaves its side open: from 30 to 40 takes the
    // ages 30 and 40 too.
    if ((from >= 1 && node.age < from) || (to >= 1 && node.age > to)) {
        return false;
    }
    if (Lacks(node.JG, c.nativePlace) || Lacks(node.ZZ, c.address)) {
        return false;
    }
    // Either number may hold the part; the record fails only when both lack it.
    if (!c.phone.empty() && Lacks(node.LXDH, c.phone) && Lacks(node.SJ, c.phone)) {
        return false;
    }
    if (c.cardIds && c.cardIds->count(node.ID) == 0) {
        return false;
    }
    return !c.treatmentIds || c.treatmentIds->count(node.ID) != 0;
}

std::string PhoneText(const OrgNode& node) {
    std::string text = node.LXDH;
    if (!node.SJ.empty()) {
        text += (text.empty() ? "" : "/") + node.SJ;
    }
    return text;
}

const std::vector<std::string>& WarningCardChoices() {
    static const std::vector<std::string> choices{"无", "提醒卡", "警示卡", "纠错卡"};
    return choices;
}

const std::vector<std::string>& TreatmentChoices() {
    static const std::vector<std::string> choices{"无", "组织处理", "党纪政纪处分", "司法处理"};
    return choices;
}

std::set<std::string> QueryCardIds(CDataAccess& db, const std::string& cardKind) {
    const std::string table = TableOf("三卡预警情况");
    const std::string column = CFuncString::GetPinyinInitials("三卡类别");
    if (table.empty() || !IsSqlIdentifier(column)) {
        return {};
    }
    return ReadIds(db, "select distinct rid from " + table + " where " + column + "=" + SqlQuoteText(cardKind));
}

std::set<std::string> QueryTreatmentIds(CDataAccess& db, int treatment) {
    static const char* const kTitles[] = {"组织处理情况", "党纪政纪处分情况", "受到司法处理情况"};
    // Entry 0 gives an empty set too, which as treatmentIds would refuse everyone; for no
    // condition the optional has to stay unset.
    if (treatment < 1 || treatment > 3) {
        return {};
    }
    const std::string table = TableOf(kTitles[treatment - 1]);
    return table.empty() ? std::set<std::string>() : ReadIds(db, "select distinct rid from " + table);
}

} // namespace search
