#pragma once

#include "archive/page/ArchiveRows.h"

#include <string>
#include <vector>

// The changes the archive page's links make to AD02 and AD03.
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

} // namespace archive
