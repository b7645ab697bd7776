/*
 * Builds lists of SQL statements for changes to many AD01, AD02 and AD03 rows, and hands each list
 * to the database as one batch. The builders touch no database, so their lists can be inspected or
 * joined with other statements first. Ids are escaped wherever they enter the SQL.
 */
#include "org/persons/NodeStatements.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

#include <set>

namespace persons {

// Rows below an id are not looked up: a unit's descendants go only when their own ids are listed.
// A repeated id gives its three statements again; UniqueInOrder can drop repeats beforehand.
std::vector<std::string> DeleteNodeStatements(const std::vector<std::string>& ids) {
    static constexpr const char* kTemplates[] = {
        "delete from AD01 where id='#id#'",
        "delete from AD02 where rid='#id#'",
        "delete from AD03 where rid='#id#'",
    };
    std::vector<std::string> statements;
    statements.reserve(ids.size() * 3);
    for (const std::string& id : ids) {
        for (const char* t : kTemplates) {
            statements.push_back(FillSqlTemplate(t, {{"id", SqlEscapeText(id)}}));
        }
    }
    return statements;
}

std::vector<std::string> UniqueInOrder(const std::vector<std::string>& ids) {
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& id : ids) {
        // insert reports whether the id was new, so the set finds repeats while the vector keeps
        // the order.
        if (seen.insert(id).second) {
            unique.push_back(id);
        }
    }
    return unique;
}

std::vector<std::string> RetireStatements(const std::vector<std::string>& ids) {
    std::vector<std::string> statements;
    for (const std::string& id : ids) {
        // The row's kind is not tested, so the ids must be those of persons.
        statements.push_back(FillSqlTemplate("update ad01 set zt='退休' where id='#id#'", {{"id", SqlEscapeText(id)}}));
    }
    return statements;
}

std::vector<std::string> SortOrderStatements(const std::vector<std::string>& siblingIds) {
    // With no stored numbers each sibling counts as unknown and gets a statement.
    return SortOrderStatements(siblingIds, {});
}

std::vector<std::string> SortOrderStatements(const std::vector<std::string>& siblingIds,
                                             const std::vector<int>& storedNumbers) {
    std::vector<std::string> statements;
    for (std::size_t i = 0; i < siblingIds.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // With stored numbers 1, 3, 2 the first sibling is skipped and the others are written as 2
        // and 3. A list shorter than the siblings leaves the rest unknown, so they are written.
        if (i < storedNumbers.size() && storedNumbers[i] == number) {
            continue;
        }
        statements.push_back("update ad01 set xh=" + std::to_string(number) + " where id='" +
                             SqlEscapeText(siblingIds[i]) + "'");
    }
    return statements;
}

std::vector<std::string> ClearAllDataStatements() {
    return {"delete from ad01", "delete from ad02", "delete from ad03"};
}

bool DeleteNodes(CDataAccess& db, const std::vector<std::string>& ids, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(DeleteNodeStatements(ids), monitor);
}

bool RetirePersons(CDataAccess& db, const std::vector<std::string>& ids, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(RetireStatements(ids), monitor);
}

bool StoreSortOrder(CDataAccess& db, const std::vector<std::string>& siblingIds, const std::vector<int>& storedNumbers,
                    ui::WorkMonitor& monitor) {
    const std::vector<std::string> statements = SortOrderStatements(siblingIds, storedNumbers);
    // An order that is stored already counts as success, and neither the database nor the monitor
    // is called.
    return statements.empty() || db.ExecuteBatch(statements, monitor);
}

bool ClearAllData(CDataAccess& db, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(ClearAllDataStatements(), monitor);
}

} // namespace persons
