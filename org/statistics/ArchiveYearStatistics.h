#pragma once

#include "org/statistics/StatScope.h"

#include <optional>
#include <string>
#include <vector>

// The archive statistics of one year per template of the catalogue: persons who handed a form in
// (submission) and records per template (archive kinds).
namespace stats {

struct CatalogueEntry {
    std::string name;
    std::string id;
};

// The years that occur in the records, ascending.
QueryRows QueryArchiveYears(CDataAccess& db);
// The year of a year-list entry, when it is a whole number.
std::optional<int> ArchiveYear(const std::string& text);

struct SubmissionRow {
    std::string name;
    std::string id;
    int submitted = 0; // persons in scope with a record of the template in the year
    int missing = 0;   // the other persons in scope
};

// Every catalogue entry, in order, with its counts; persons per template id from the groups.
std::vector<SubmissionRow> SubmissionCells(const std::vector<CatalogueEntry>& catalogue, int persons,
                                           const std::vector<std::pair<std::string, int>>& submittedById);
std::vector<SubmissionRow> ComputeSubmission(CDataAccess& db, const StatScope& scope,
                                             const std::vector<CatalogueEntry>& catalogue, int year,
                                             std::string& error);
// The persons (MC, LXDH, SJ, ID) who did (submitted) or did not hand in the template in the year.
QueryRows QuerySubmissionPersons(CDataAccess& db, const StatScope& scope, const std::string& templateId, int year,
                                 bool submitted);

struct KindRow {
    std::string name;
    std::string id;
    int count = 0; // records of the template in the year and scope
};

// Every catalogue entry, in order, with its count; none at all when no record is counted.
std::vector<KindRow> KindCells(const std::vector<CatalogueEntry>& catalogue,
                               const std::vector<std::pair<std::string, int>>& recordsById);
std::vector<KindRow> ComputeKinds(CDataAccess& db, const StatScope& scope, const std::vector<CatalogueEntry>& catalogue,
                                  int year, std::string& error);
// The records (MC of the person, WID, ZZRQ) of the template in the year, newest first.
QueryRows QueryKindRecords(CDataAccess& db, const StatScope& scope, const std::string& templateId, int year);

} // namespace stats
