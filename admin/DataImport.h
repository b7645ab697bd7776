#pragma once

#include "admin/Progress.h"

#include <string>

class CAdoDatabase;

namespace admin {

// The two ways a data file comes in: a report-data file of a lower office under a receiving unit, or a
// backup in place of everything.
enum class ImportMode { Report = 0, Restore = 1 };

// Finds a local person by identity-card number: the id of the first person of the tree as it was
// loaded whose number is exactly the text, else an empty text.
class IdCardLookup {
public:
    virtual ~IdCardLookup() = default;
    virtual std::string FindIdByIdCard(const std::string& idCard) const = 0;
};

// Brings the rows of a data file into the system database in one transaction on its connection:
//   restore: AD01, AD02 and AD03 are emptied and filled with the file's rows as they stand; a row the
//     database refuses fails the whole restore;
//   report: the file's units and persons replace their earlier copies, this year's records of them are
//     replaced (earlier years kept), attachments already there are kept; a row the database refuses is
//     skipped, and when it was refused for another cause than a key already there, leftOut (when given) names
//     it with that cause, a line for each; records are marked as submitted this year, today; the file's roots hang
//     under the receiving unit (at the top level when it is empty); a file person whose 18-character identity-card
//     number belongs to a local person under another id takes over that person's records and
//     attachments, and the local row goes.
// Any other failure (the merge, a document that cannot be moved, a column the database lacks) rolls
// everything back and names the table and the row. Answers the error text, empty on success. The
// caller rebuilds its tree afterwards.
[[nodiscard]] std::string ImportDataFile(CAdoDatabase& local, ImportMode mode, const std::string& path,
                                         const std::string& receivingUnitId, const IdCardLookup* lookup,
                                         const ProgressCallback& progress, std::string* leftOut = nullptr);

// The filter of the local rows that the file's rows of the table replace: " WHERE ID IN (...)" for AD01,
// " WHERE RID IN (...)" for AD02 and AD03, " WHERE 0=1" when the file's table is empty.
std::string BuildIdListQuery(const std::string& table, CAdoDatabase& file);

} // namespace admin
