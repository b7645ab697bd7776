#pragma once

#include <string>
#include <vector>

// Statement lists of the commands that change many rows at once; each list runs as one batch.
namespace persons {

// For each id, in order: its AD01 row, its archive records (AD02) and their files (AD03).
std::vector<std::string> DeleteNodeStatements(const std::vector<std::string>& ids);
// The ids in their order, each kept only where it first appears.
std::vector<std::string> UniqueInOrder(const std::vector<std::string>& ids);
// Every listed person takes the status "退休".
std::vector<std::string> RetireStatements(const std::vector<std::string>& ids);
// The siblings numbered 1, 2, 3, ... in the order given.
std::vector<std::string> SortOrderStatements(const std::vector<std::string>& siblingIds);
// The same for only the siblings whose stored number (in the same order; missing ones are unknown) is not
// their new one already.
std::vector<std::string> SortOrderStatements(const std::vector<std::string>& siblingIds,
                                             const std::vector<int>& storedNumbers);
// Units, persons, archive records and attachments; users, templates and statistics stay.
std::vector<std::string> ClearAllDataStatements();

} // namespace persons
