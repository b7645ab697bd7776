#pragma once

#include "forms/store/ArchiveRecord.h"

#include <string>
#include <vector>

class CDataAccess;

// The automatic warnings that storing a record applies: a person's repeated petitions within one year
// (orange), an accountability record (orange) and a sanction record (red).
namespace forms {

inline constexpr int kWarnPetitions = 256;
inline constexpr int kWarnAccountability = 512;
inline constexpr int kWarnSanction = 65536;

struct WarningRules {
    int mask = 0;          // the warning kinds that are on
    int petitionCount = 2; // petition records within one year that raise the warning
};

// Sets the record's yjid and fs and the level for the kinds whose rule is on. For petitions the person's
// other records of the same year are counted and, at the threshold, the statement that marks all of them
// as well is added to marks: it belongs to the record's store and runs in its transaction, so a record
// that is not stored marks nothing. The year is the first four characters of the record's date and must
// be four digits, or nothing happens. Answers whether the level was set in a way the archive window shows
// at once (petitions, sanction).
bool ApplyStoreWarnings(CDataAccess& db, const WarningRules& rules, ArchiveRecord& record, int& level,
                        std::vector<std::string>& marks);

} // namespace forms
