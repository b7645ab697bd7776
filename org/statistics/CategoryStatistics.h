#pragma once

#include "org/statistics/StatScope.h"
#include "org/statistics/SummaryTable.h"

#include <string>
#include <vector>

struct OrgNode;

// Persons counted by one column of their record against a fixed list of values: rank (kind 0),
// education (1), political status (2), employment status (3).
namespace stats {

struct CategoryKind {
    const char* column;              // ZJ, XL, ZZMM, ZT
    const char* header;              // the summary's value column
    std::vector<std::string> values; // the rows, in order
};

const CategoryKind& CategoryKindOf(int kind);

// The summary from the groups the statement delivered (value, persons); NULL and '' are one group "".
// A value outside the list counts nowhere; with two rows or more a total row follows and the shares
// come from LargestRemainderShares; one row reads "100%".
Summary CategoryCells(int kind, const std::vector<std::pair<std::string, int>>& groups);

// The groups of the persons in scope.
QueryRows QueryCategoryGroups(CDataAccess& db, int kind, const StatScope& scope);
Summary ComputeCategory(CDataAccess& db, int kind, const StatScope& scope, std::string& error);

// The persons behind a summary row (MC, ZW, ID), ordered by unit and name; everyone in scope for the
// total row. The rank page's empty value takes NULL as well.
QueryRows QueryCategoryPersons(CDataAccess& db, int kind, const StatScope& scope, const std::string& value,
                               bool totalRow);

// The condition on the value: " AND ZJ = 'x'", " AND (ZJ='' or ZJ is null)" for the empty rank.
std::string CategoryCondition(int kind, const std::string& value);

// A value of persons' records that the statistics of its kind count nowhere, and how many persons hold it.
struct UncountedValue {
    int kind = 0;
    std::string value;
    int persons = 0;
};
// Adds the person's values outside the fixed lists of the four kinds (rank, education, political status,
// employment status) to the list; an empty value is left out, as nothing was given.
void NoteUncountedValues(const OrgNode& person, std::vector<UncountedValue>& values);
// "职级“副科”不在统计的职级中，按职级统计不计入（2人）".
std::string UncountedNote(const UncountedValue& value);

} // namespace stats
