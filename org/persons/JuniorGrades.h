#pragma once

#include "org/tree/OrgNode.h"

#include <string>
#include <vector>

// The persons that the batch deletion offers: every person whose rank is none of the twelve leading-cadre
// grades (an empty rank too), and the check-box operations of its list.
namespace persons {

bool IsBelowDeputySection(const OrgNode& node);

// All checked become unchecked; anything else becomes all checked.
void ToggleAllChecks(std::vector<bool>& checks);
void InvertChecks(std::vector<bool>& checks);
// Everything from the first to the last checked row is checked; with none checked, all are.
void CheckContinuousRange(std::vector<bool>& checks);

std::string DeleteButtonCaption(int checked);
std::string BatchDeleteQuestion(int checked);

} // namespace persons
