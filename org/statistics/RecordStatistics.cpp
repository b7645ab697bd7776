/*
 * Turns the statistics tables into counts per unit, person and record group. QueryOccurrences
 * derives a table name from each title, checks that the table is listed in TJBGL and reads its
 * counts per rid; RecordCells then joins those maps with the units' person ids in memory. The
 * index of a title ties the steps together: occurrences[t] always belongs to RecordTitles()[t].
 */
#include "org/statistics/RecordStatistics.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <set>

namespace stats {

const std::array<RecordTitle, 6>& RecordTitles() {
    static const std::array<RecordTitle, 6> titles{{{"获奖情况", kCommendation},
                                                    {"信访反映情况", kPetition},
                                                    {"廉政谈话情况", kPenalty},
                                                    {"组织处理情况", kPenalty},
                                                    {"党纪政纪处分情况", kPenalty},
                                                    {"受到司法处理情况", kPenalty}}};
    return titles;
}

std::vector<RecordUnit> RecordCells(const std::vector<UnitPersons>& units,
                                    const std::array<OccurrenceCounts, 6>& occurrences) {
    std::vector<RecordUnit> cells;
    for (const UnitPersons& unit : units) {
        RecordUnit cell;
        cell.name = unit.name;
        for (const std::string& id : unit.personIds) {
            // A person without any record still gets an entry with zero counts. With 2 occurrences
            // under title 2 and 1 under title 4, both penalties, counts[kPenalty] becomes 3 while
            // the unit's personsWithRecords[kPenalty] rises by just 1.
            RecordPerson person{id, {}};
            std::array<bool, 3> has{};
            for (std::size_t t = 0; t < occurrences.size(); ++t) {
                auto it = occurrences[t].find(id);
                if (it != occurrences[t].end() && it->second > 0) {
                    const int group = RecordTitles()[t].group;
                    person.counts[static_cast<std::size_t>(group)] += it->second;
                    has[static_cast<std::size_t>(group)] = true;
                }
            }
            for (std::size_t g = 0; g < 3; ++g) {
                cell.personsWithRecords[g] += has[g] ? 1 : 0;
            }
            cell.persons.push_back(std::move(person));
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The name is later joined into SQL as a bare identifier, which cannot be quoted like a value, so
// initials that fail the identifier check give an empty name and QueryOccurrences skips the title.
std::string RecordTableName(const std::string& title) {
    const std::string initials = CFuncString::GetPinyinInitials(title);
    return IsSqlIdentifier(initials) ? "LSB_" + initials : std::string();
}

bool StatisticsTableExists(CDataAccess& db, const std::string& table, std::string& error) {
    const QueryRows rows = RunQuery(db, "select count(*) from TJBGL where BM=" + SqlQuoteText(table));
    if (!rows.ok) {
        // Before the first refresh there is no TJBGL: nothing to count. Any other failure is shown.
        if (!RunQuery(db, "select count(*) from AD01 where 1=0").ok) {
            error = rows.error;
        }
        return false;
    }
    return !rows.rows.empty() && CFuncString::StringToInt(rows.rows[0][0]) > 0;
}

std::array<OccurrenceCounts, 6> QueryOccurrences(CDataAccess& db, std::string& error) {
    std::array<OccurrenceCounts, 6> occurrences;
    for (std::size_t t = 0; t < occurrences.size(); ++t) {
        const std::string table = RecordTableName(RecordTitles()[t].title);
        std::string failure;
        // The empty name is tested first, so no lookup runs for it. Skipping leaves this title's
        // map empty while the remaining titles are still read, and a later failure does not
        // replace the first error.
        if (table.empty() || !StatisticsTableExists(db, table, failure)) {
            if (error.empty()) {
                error = failure;
            }
            continue;
        }
        const QueryRows rows = RunQuery(db, "select rid, count(*) AS cs from " + table + " GROUP BY rid");
        if (!rows.ok) {
            if (error.empty()) {
                error = rows.error;
            }
            continue;
        }
        for (const TextRow& row : rows.rows) {
            occurrences[t][row[0]] += CFuncString::StringToInt(row[1]);
        }
    }
    return occurrences;
}

} // namespace stats
