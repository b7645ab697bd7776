#pragma once

#include <string>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// The commands that change many rows at once, and their statement lists; each list runs as one batch.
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

// The commands: each runs its list as one batch, telling the monitor how far it is. False when the database
// refused, with nothing of the batch kept and the cause in the database's error text.
[[nodiscard]] bool DeleteNodes(CDataAccess& db, const std::vector<std::string>& ids, ui::WorkMonitor& monitor);
[[nodiscard]] bool RetirePersons(CDataAccess& db, const std::vector<std::string>& ids, ui::WorkMonitor& monitor);
// Nothing is written when every sibling has its number already.
[[nodiscard]] bool StoreSortOrder(CDataAccess& db, const std::vector<std::string>& siblingIds,
                                  const std::vector<int>& storedNumbers, ui::WorkMonitor& monitor);
[[nodiscard]] bool ClearAllData(CDataAccess& db, ui::WorkMonitor& monitor);

} // namespace persons
