/*
 * Translates the warning settings into updates of the levels stored in ad02, and holds the helpers
 * for editing those settings. YJCS is a bit mask in which each rule is tested by its own bit. A
 * rule that is off still yields a statement, because levels set while it was on must go back to 0.
 */
#include "org/warnings/AutoWarningRules.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

#include <charconv>
#include <climits>

namespace warnings {
namespace {

std::string ForTemplate(const char* statement, const char* templateId) {
    return FillSqlTemplate(statement, {{"tid", SqlEscapeText(templateId)}});
}

} // namespace

std::vector<std::string> AutoWarningStatements(const WarningSettings& settings) {
    std::vector<std::string> statements;
    if ((settings.YJCS & kKindPetitions) != 0) {
        const std::string count = std::to_string(settings.iQBCS);
        // The two conditions do not overlap, so no row is changed by both: with iQBCS at 3, an fs
        // of 3 gets level 2 and an fs of 2 gets 0. A NULL fs meets neither and keeps its level.
        statements.push_back(ForTemplate("update ad02 set zt=2 where tid='#tid#' and fs>=", kPetitionTemplate) + count);
        statements.push_back(ForTemplate("update ad02 set zt=0 where tid='#tid#' and fs<", kPetitionTemplate) + count);
    } else {
        statements.push_back(ForTemplate("update ad02 set zt=0 where tid='#tid#'", kPetitionTemplate));
    }
    statements.push_back(ForTemplate((settings.YJCS & kKindAccountability) != 0
                                         ? "update ad02 set zt=2 where tid='#tid#'"
                                         : "update ad02 set zt=0 where tid='#tid#'",
                                     kAccountabilityTemplate));
    statements.push_back(ForTemplate((settings.YJCS & kKindSanction) != 0 ? "update ad02 set zt=3 where tid='#tid#'"
                                                                          : "update ad02 set zt=0 where tid='#tid#'",
                                     kSanctionTemplate));
    return statements;
}

bool StoreAutoWarningLevels(CDataAccess& db, const WarningSettings& settings, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(AutoWarningStatements(settings), monitor);
}

bool SettingsDiffer(const WarningSettings& a, const WarningSettings& b) {
    // iGZLX is compared too, although it appears in none of the statements above.
    return a.YJCS != b.YJCS || a.iGZLX != b.iGZLX || a.iQBCS != b.iQBCS;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // from_chars accepts a minus but no plus sign, so a leading plus is dropped here: " +12 "
    // gives 12.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, or "12a" would pass as 12. A number too large for int sets ec and
    // is refused as well.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

const std::vector<std::string>& ManualWarningReasons() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> reasons = {
        "个人重大事项未按要求申报",
        "党风廉政建设工作受到通报批评",
        "任期经济责任审计存在问题",
        "出现违纪违规问题，被通报批评",
        "有信访件，暂未作调查或调查结论为轻微违纪，暂不处理",
        "有违纪违法线索，正在被有关部门立案调查",
    };
    return reasons;
}

} // namespace warnings
