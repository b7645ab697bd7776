#pragma once

#include "archive/page/ArchiveRows.h"

#include <string>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// The changes the archive page's links make to AD02 and AD03: the statements, and the jobs that run them (each
// false when the database refused, nothing of it kept and the cause in the database's error text).
namespace archive {

// The petition-handling form, whose records count the petitions of a year.
inline constexpr const char* kPetitionTemplateId = "TMP02000-0000-0000-0000-000XFDCCLQKB";

struct PetitionRule {
    bool warningOn = false; // petition warnings (kind 256) are evaluated
    int threshold = 2;      // the petition count at which the warning starts
};

// One batch that deletes the record with its files and, for a petition record of a four-digit year,
// lowers the other petition counts of that year (and clears their warning below the threshold).
std::vector<std::string> DeleteArchiveBatch(const ArchiveRow& row, const std::string& personId,
                                            const PetitionRule& rule);
// A disciplinary record with its files.
std::vector<std::string> DeletePenaltyBatch(const std::string& wid);
// Submits a row that is not submitted, returns a submitted one; empty for an imported row.
std::string SubmitStatement(const ArchiveRow& row);

// Deletes the record (DeleteArchiveBatch) or the disciplinary record (DeletePenaltyBatch) as one batch.
[[nodiscard]] bool DeleteArchive(CDataAccess& db, const ArchiveRow& row, const std::string& personId,
                                 const PetitionRule& rule, ui::WorkMonitor& monitor);
[[nodiscard]] bool DeletePenalty(CDataAccess& db, const std::string& wid, ui::WorkMonitor& monitor);
// Whether the row can be submitted or returned (an imported row cannot), and the job that does it.
bool CanSubmit(const ArchiveRow& row);
[[nodiscard]] bool Submit(CDataAccess& db, const ArchiveRow& row);

} // namespace archive
