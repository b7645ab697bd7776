#pragma once

#include "org/tree/OrgNode.h"
#include "org/warnings/WarningEntry.h"
#include "org/warnings/WarningSettings.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;

// Persons at each warning level and by employment state, after one evaluation.
struct WarningCounts {
    int yellow = 0;
    int orange = 0;
    int red = 0;
    int inService = 0;
    int transferred = 0;
    int left = 0;
    int retired = 0;

    // Pane 1 of the status bar: "在职:a  调离:b  离职:c  退休:d".
    std::string StatusText() const;
    // Adds the person (units are left out) to its employment state's count.
    void CountState(const OrgNode& node);
};

// The employment states of the persons among the records, without evaluating any warning.
WarningCounts CountStates(const std::vector<OrgNode*>& nodes);

struct WarningOutcome {
    WarningCounts counts;
    // Persons whose level changed, whose tree images must follow.
    std::vector<OrgNode*> changed;
};

// The warning level and reason of every person: the highest stored warning of the person's archive
// records, or the yellow same-post warning computed from the post date. Pure: it reads only its
// arguments and writes only the records' levels and texts, so the rules are tested without the tree.
class WarningEvaluator {
public:
    static constexpr const char* kSelectEntries = "select rid,zt,bjxx,yjid from ad02 where zt>=1 order by zt desc";

    // The stored warnings in the order of the statement, each person's first row only when rows of one
    // person follow each other. Nothing, with the database's error kept, when the statement cannot be opened: no
    // person is shown without the warnings that could not be read.
    [[nodiscard]] static std::optional<std::vector<WarningEntry>> ReadEntries(CDataAccess& db);

    // Evaluates the records in order (units are left alone). Levels above 3 count as 3.
    static WarningOutcome Evaluate(const std::vector<OrgNode*>& nodes, const std::vector<WarningEntry>& entries,
                                   const WarningSettings& settings, std::time_t now);

    // The reason shown for a stored warning of the kind; nothing for an unknown kind.
    static bool ReasonOfKind(const WarningEntry& entry, const WarningSettings& settings, std::string& reason);
    static std::string SamePostReason(int years);
    // True when the post date, read as a date, lies at least the years (of 365 days) before now. A post
    // date that cannot be read never counts.
    static bool IsSamePostTooLong(const std::string& shortPostDate, int years, std::time_t now);
};
