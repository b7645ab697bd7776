/*
 * Flags a record that is about to be stored when its template id matches a rule whose mask bit is
 * set: yjid takes the rule's bit, fs a count and level the severity. The petition rule reads ad02
 * and queues an update in marks, which the caller has to run; the other two look at the record
 * alone.
 */
#include "forms/store/WarningLinkage.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "forms/catalogue/BuiltInTemplates.h"

#include <algorithm>

namespace forms {

namespace {

constexpr int kOrange = 2;
constexpr int kRed = 3;

// The year goes into the SQL without quotes, so anything but four leading digits gives an empty
// string and stops the petition rule.
std::string YearOf(const std::string& date) {
    if (date.size() < 4 || !std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    return date.substr(0, 4);
}

bool ApplyPetitions(CDataAccess& db, const WarningRules& rules, ArchiveRecord& record, int& level,
                    std::vector<std::string>& marks) {
    const std::string year = YearOf(record.qsrq);
    if (year.empty()) {
        return false;
    }
    const std::string person =
        " and tid='" + std::string(templates::kPetitionsId) + "' and rid='" + SqlEscapeText(record.rid) + "'";
    // The wid condition leaves this record out of the count, so one is added for it: with
    // petitionCount 2 and one other record, 1 < 1 is false and fs becomes 2.
    const int others = CFuncString::StringToInt(db.QueryValue("select count(*) from ad02 where nf=" + year + person +
                                                              " and wid<>'" + SqlEscapeText(record.wid) + "'"));
    if (others < rules.petitionCount - 1) {
        return false;
    }
    record.yjid = std::to_string(kWarnPetitions);
    record.fs = std::to_string(others + 1);
    marks.push_back("update ad02 set yjid=" + record.yjid + ",fs=" + record.fs + ",zt=2 where nf=" + year + person);
    level = kOrange;
    return true;
}

} // namespace

bool ApplyStoreWarnings(CDataAccess& db, const WarningRules& rules, ArchiveRecord& record, int& level,
                        std::vector<std::string>& marks) {
    bool repaint = false;
    if ((rules.mask & kWarnPetitions) != 0 && record.tid == templates::kPetitionsId) {
        repaint = ApplyPetitions(db, rules, record, level, marks);
    }
    if ((rules.mask & kWarnAccountability) != 0 && record.tid == templates::kAccountabilityId) {
        record.yjid = std::to_string(kWarnAccountability);
        record.fs = "0";
        level = kOrange;
    }
    if ((rules.mask & kWarnSanction) != 0 && record.tid == templates::kPenaltyRecordId) {
        record.yjid = std::to_string(kWarnSanction);
        record.fs = "0";
        level = kRed;
        repaint = true;
    }
    return repaint;
}

} // namespace forms
