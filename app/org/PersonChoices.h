#pragma once

#include <string>
#include <vector>

// The choice lists of the unit and person form; edition 8 has its own political statuses and ranks.
namespace persons {

inline constexpr const char* kCustomRank = "自定义...";
inline constexpr const char* kDefaultNation = "汉族";

const std::vector<std::string>& SexChoices();
const std::vector<std::string>& StateChoices();
const std::vector<std::string>& EducationChoices();
const std::vector<std::string>& NationChoices();
std::vector<std::string> PoliticalChoices(int edition);
// The rank list of the person form, or of the unit form (without the two clerk grades and the custom entry).
std::vector<std::string> RankChoices(int edition, bool unitForm);

} // namespace persons
