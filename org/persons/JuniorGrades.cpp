/*
 * Chooses the persons a batch deletion may list and works on that list's check marks, one bool per
 * row, changed in place. The two captions take the count from the caller, who must recount after a
 * change.
 */
#include "org/persons/JuniorGrades.h"

#include <algorithm>

namespace persons {

bool IsBelowDeputySection(const OrgNode& node) {
    static constexpr const char* kLeadingGrades[] = {
        "厅局级正职", "厅局级副职", "县处级正职", "县处级副职", "副县级正职", "副县级副职",
        "乡科级正职", "乡科级副职", "正科级",     "副科级",     "主任科员",   "副主任科员",
    };
    if (!node.IsPerson()) {
        return false;
    }
    // Whole texts are compared, so an empty rank or another spelling of a grade matches none and
    // gives true.
    return std::none_of(std::begin(kLeadingGrades), std::end(kLeadingGrades),
                        [&](const char* grade) { return node.ZJ == grade; });
}

void ToggleAllChecks(std::vector<bool>& checks) {
    const bool allChecked = std::all_of(checks.begin(), checks.end(), [](bool c) { return c; });
    std::fill(checks.begin(), checks.end(), !allChecked);
}

void InvertChecks(std::vector<bool>& checks) {
    checks.flip();
}

void CheckContinuousRange(std::vector<bool>& checks) {
    const auto first = std::find(checks.begin(), checks.end(), true);
    if (first == checks.end()) {
        std::fill(checks.begin(), checks.end(), true);
        return;
    }
    // base() turns the reverse hit into the place just past the last check: with rows 2 and 5 of 6
    // checked, rows 2 to 5 are filled.
    const auto last = std::find(checks.rbegin(), checks.rend(), true).base();
    std::fill(first, last, true);
}

std::string DeleteButtonCaption(int checked) {
    return "删除(" + std::to_string(checked) + ")";
}

std::string BatchDeleteQuestion(int checked) {
    return "确认是否删除以上选中的 \"" + std::to_string(checked) + "\"人？";
}

} // namespace persons
