#pragma once

#include "common/db/ColumnDef.h"

#include <string>
#include <vector>

// The system database, declared once: every table, its columns in definition order with type letter,
// width, null rule and key, and the secondary indexes. The upgrade, the empty database, the data files
// and the tests all take the layout from here.
namespace schema {

struct IndexDef {
    std::string strName;
    std::string strTable;
    std::string strColumn;
};

// The tables the upgrade checks and completes, in this order.
inline constexpr const char* kCheckedTables[] = {"AD01", "AD02", "AD03", "AS01", "AL01"};
// The filter of the upgrade's schema question.
inline constexpr const char* kCheckedTableFilter = "'AD01','AD02','AD03','AS01','AL01'";

// The definitions of one table ("AD01", "AD02", "AD03", "AS01", "AL01", "TJBGL", "AT01"); empty for
// any other name.
ColumnDefs TableDefinitions(const std::string& strTable);
// AD01, AD02, AD03, AS01 and AL01 in that order: the upgrade's definition list.
ColumnDefs CheckedDefinitions();
// The tables of the empty database: the checked ones and AT01.
ColumnDefs EmptyDatabaseDefinitions();
// The secondary indexes of the empty database.
const std::vector<IndexDef>& EmptyDatabaseIndexes();

} // namespace schema
