#pragma once

#include "org/statistics/StatScope.h"
#include "org/statistics/SummaryTable.h"

#include <string>
#include <vector>

// Penalty records counted by the year of their date, and the records of one year.
namespace stats {

inline constexpr const char* kPenaltyTemplateId = "TMP00000-0000-0000-0000-0000000SCFQK";

// Years (the first four characters of each date text) with their record counts, the empty year of the
// records without a date first, then ascending; a "合计" row with two years or more.
Summary PenaltyYearCells(const std::vector<std::string>& dates);

Summary ComputePenalties(CDataAccess& db, const StatScope& scope, std::string& error);

// The date condition of a year: from 1 January on and before 1 January of the next year, as SQL Server
// or Access literals; "qsrq is null" for the empty year; empty for anything but four digits.
std::string PenaltyYearCondition(const std::string& year, bool sqlServer);

// The five fields of a record text joined by "|"; five empty fields for any other number of parts.
std::vector<std::string> PenaltyFields(const std::string& recordText);

// The records of the year: DW, XM, the five fields, RID; nothing for "合计" or a year that is not one.
QueryRows QueryPenaltyRecords(CDataAccess& db, const StatScope& scope, const std::string& year, bool sqlServer);

} // namespace stats
