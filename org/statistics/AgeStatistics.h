#pragma once

#include "org/statistics/StatScope.h"
#include "org/statistics/SummaryTable.h"

#include <optional>
#include <string>
#include <vector>

// Persons counted in eight overlapping age bands from the birth-date text and the sex.
namespace stats {

struct AgeBand {
    const char* name;
    int threshold;
};

inline constexpr int kUnknownBand = 0;
const std::vector<AgeBand>& AgeBands();

// The nominal age in the year (year - birth year + 1), or none when the text gives no birth year
// (shorter than four GBK bytes, or no positive number in its first four).
std::optional<int> AgeOf(const std::string& birthDate, int year);

// Whether a person of the birth date and sex counts in the band.
bool InAgeBand(int band, const std::string& birthDate, const std::string& sex, int year);

struct AgePerson {
    std::string birthDate;
    std::string sex;
};

// Bands with at least one person, each with its own rounded share of all persons read; no total row.
Summary AgeCells(const std::vector<AgePerson>& persons, int year);

Summary ComputeAges(CDataAccess& db, const StatScope& scope, int year, std::string& error);

// The persons of the band (ID, MC, CSRQ, XB, ZW, age text), ordered by birth date; the age text reads
// "未知" in the unknown band.
QueryRows QueryAgePersons(CDataAccess& db, const StatScope& scope, int band, int year);

} // namespace stats
