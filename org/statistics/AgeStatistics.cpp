/*
 * Counts persons by age band and lists the persons of a single band. ComputeAges reads birth dates
 * and sexes and hands them to AgeCells, while QueryAgePersons filters its own rows; both decide
 * through InAgeBand, so a list follows the same rule as its count. The bands overlap, so the
 * counts can add up to more than the total.
 */
#include "org/statistics/AgeStatistics.h"

#include "common/text/CFuncString.h"
#include "org/statistics/StatShares.h"
#include "platform/text/Gbk.h"

namespace stats {

// The order matters: InAgeBand finds thresholds by index and takes the last two entries for the
// bands by sex, so another general band belongs before them.
const std::vector<AgeBand>& AgeBands() {
    static const std::vector<AgeBand> bands{{"未知", 0},    {"28以下", 28}, {"35以下", 35},     {"40以下", 40},
                                            {"50以下", 50}, {"60以下", 60}, {"47以上(女)", 47}, {"52以上(男)", 52}};
    return bands;
}

std::optional<int> AgeOf(const std::string& birthDate, int year) {
    if (text::GbkLength(birthDate) < 4) {
        return std::nullopt;
    }
    const int born = CFuncString::StringToInt(std::string_view(birthDate).substr(0, 4));
    if (born <= 0) {
        return std::nullopt;
    }
    // The year of birth counts as 1 and the month plays no part: born in 1980, a person is 41
    // throughout 2020.
    return year - born + 1;
}

bool InAgeBand(int band, const std::string& birthDate, const std::string& sex, int year) {
    const std::optional<int> age = AgeOf(birthDate, year);
    const int last = static_cast<int>(AgeBands().size()) - 1;
    if (!age) {
        return band == kUnknownBand;
    }
    const int threshold = AgeBands()[static_cast<std::size_t>(band)].threshold;
    if (band == last - 1) {
        return sex == "女" && *age >= threshold;
    }
    if (band == last) {
        return sex == "男" && *age >= threshold;
    }
    // These bands have no lower bound: someone aged 30 is in those of 35, 40, 50 and 60. The
    // threshold 0 of "未知" keeps out every known age from 1 up.
    return *age <= threshold;
}

Summary AgeCells(const std::vector<AgePerson>& persons, int year) {
    std::vector<int> counts(AgeBands().size(), 0);
    for (const AgePerson& person : persons) {
        for (std::size_t band = 0; band < counts.size(); ++band) {
            if (InAgeBand(static_cast<int>(band), person.birthDate, person.sex, year)) {
                ++counts[band];
            }
        }
    }
    Summary summary;
    summary.total = static_cast<int>(persons.size());
    for (std::size_t band = 0; band < counts.size(); ++band) {
        // Bands without persons get no row, so a row's place is not its band number. The check
        // also means that no share is worked out of a total of 0.
        if (counts[band] > 0) {
            summary.rows.push_back(
                {AgeBands()[band].name, counts[band], ShareText(RoundedShare(counts[band], summary.total))});
        }
    }
    return summary;
}

Summary ComputeAges(CDataAccess& db, const StatScope& scope, int year, std::string& error) {
    const QueryRows result = RunScoped(db, "select csrq,xb from ad01 where lx=1#IDEXP#", scope, "id");
    error = result.error;
    std::vector<AgePerson> persons;
    persons.reserve(result.rows.size());
    for (const TextRow& row : result.rows) {
        persons.push_back({row[0], row[1]});
    }
    return AgeCells(persons, year);
}

QueryRows QueryAgePersons(CDataAccess& db, const StatScope& scope, int band, int year) {
    QueryRows result = RunScoped(db, "select id,mc,csrq,xb,zw from ad01 where lx=1 #IDEXP# order by csrq", scope, "id",
                                 {}, {{2, false, false}});
    std::vector<TextRow> listed;
    for (TextRow& row : result.rows) {
        // Age is worked out here and not in the statement, so the band is filtered after the
        // query; the order by birth date is kept. Indexes 2 and 3 are csrq and xb in the select
        // list.
        if (!InAgeBand(band, row[2], row[3], year)) {
            continue;
        }
        const std::optional<int> age = AgeOf(row[2], year);
        // The age goes behind the five selected columns, as a sixth.
        row.push_back(band == kUnknownBand || !age ? std::string("未知") : std::to_string(*age));
        listed.push_back(std::move(row));
    }
    result.rows = std::move(listed);
    return result;
}

} // namespace stats
