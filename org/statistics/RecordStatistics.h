#pragma once

#include "org/statistics/StatScope.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// Commendations, petitions and penalties per top-level unit and person, from the statistics tables of
// the last refresh.
namespace stats {

enum RecordGroup { kCommendation = 0, kPetition = 1, kPenalty = 2 };

struct RecordTitle {
    const char* title;
    RecordGroup group;
};

// The six record titles in order: 获奖情况, 信访反映情况, then four penalty titles.
const std::array<RecordTitle, 6>& RecordTitles();

// Occurrences per person id of one title.
using OccurrenceCounts = std::map<std::string, int>;

struct RecordPerson {
    std::string id;
    std::array<int, 3> counts{}; // by RecordGroup
};

struct RecordUnit {
    std::string name;
    std::vector<RecordPerson> persons;
    std::array<int, 3> personsWithRecords{}; // by RecordGroup; a person counts once per group
};

struct UnitPersons {
    std::string name;
    std::vector<std::string> personIds;
};

// The units with their persons' counts; ids that are no person of a unit are never counted.
std::vector<RecordUnit> RecordCells(const std::vector<UnitPersons>& units,
                                    const std::array<OccurrenceCounts, 6>& occurrences);

// The statistics table of a title ("LSB_" and its initials), or empty when those are no SQL name.
std::string RecordTableName(const std::string& title);

// Whether the last refresh made the table: false when TJBGL does not list it or does not exist yet.
// Sets the database's error only when the database fails as a whole.
bool StatisticsTableExists(CDataAccess& db, const std::string& table, std::string& error);

// The occurrences of every title; a table the refresh did not make counts nothing. The first error is
// kept in error.
std::array<OccurrenceCounts, 6> QueryOccurrences(CDataAccess& db, std::string& error);

} // namespace stats
