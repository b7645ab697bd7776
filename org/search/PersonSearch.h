#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

class CDataAccess;
struct OrgNode;

// The person search over the tree's records: up to thirteen conditions compared in memory, and the two
// id lists that come from the statistics tables (warning cards, treatments).
namespace search {

struct SearchConditions {
    std::string unit, rank, post, state, education, politics; // whole-text matches; empty: any
    std::string ageFrom, ageTo;                               // positive whole numbers bound the age
    std::string nativePlace, address, phone;                  // parts of the texts
    std::optional<std::set<std::string>> cardIds;             // persons with the chosen warning card
    std::optional<std::set<std::string>> treatmentIds;        // persons with the chosen treatment
};

// Whether the person record meets every condition that is set.
bool Matches(const OrgNode& node, const SearchConditions& conditions);

// LXDH and SJ joined by "/" when both are there.
std::string PhoneText(const OrgNode& node);

// The warning-card kinds and treatments of the two drop lists (entry 0 "无" means no condition).
const std::vector<std::string>& WarningCardChoices();
const std::vector<std::string>& TreatmentChoices();

// The persons with the warning card, or with the treatment (entry 1 to 3); none when the statistics
// table is missing or the statement fails.
std::set<std::string> QueryCardIds(CDataAccess& db, const std::string& cardKind);
std::set<std::string> QueryTreatmentIds(CDataAccess& db, int treatment);

} // namespace search
