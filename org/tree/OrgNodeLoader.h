#pragma once

#include "org/tree/OrgNode.h"
#include "platform/ado/Recordset.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;

// Reads the records of the tree from AD01.
class OrgNodeLoader {
public:
    static constexpr const char* kSelectAll = "select *  from AD01 order by PID,XH,MC";
    static constexpr int kUnknownOrder = -1;

    // Every row of AD01 in the order of the statement, the age worked out against the given year. Nothing, with
    // the database's error kept, when the statement cannot be opened: the tree tells it could not be read.
    [[nodiscard]] static std::optional<std::vector<std::unique_ptr<OrgNode>>> Load(CDataAccess& db, int currentYear);
    // The outline (ID, MC, PID, LX, ZJ when asked, XH when selected, else kUnknownOrder) of the AD01 rows a
    // statement selects, in its order; nothing when the statement cannot be opened.
    static std::optional<std::vector<std::unique_ptr<OrgNode>>> LoadOutline(CDataAccess& db, const std::string& sql,
                                                                            bool withRank = false);
    // The outlines of every unit and person with their rank, in the tree's order (the report export's tree).
    static std::optional<std::vector<std::unique_ptr<OrgNode>>> LoadRankedOutline(CDataAccess& db);
    // The outlines of the units only, in the tree's order (the unit pickers).
    static std::optional<std::vector<std::unique_ptr<OrgNode>>> LoadUnitOutline(CDataAccess& db);
    // The outlines of every unit and person with their stored order number (the ordering dialog).
    static std::optional<std::vector<std::unique_ptr<OrgNode>>> LoadNumberedOutline(CDataAccess& db);
    // The full record of one row by its id, outside any tree; nothing when there is no such row.
    static std::unique_ptr<OrgNode> LoadOne(CDataAccess& db, const std::string& id, int currentYear);
    // The record of the recordset's current AD01 row.
    static std::unique_ptr<OrgNode> FromRow(const ado::RecordsetPtr& rs, int currentYear);
    // The current local year.
    static int CurrentYear();
};
