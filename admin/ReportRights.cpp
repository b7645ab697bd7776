/*
 * Turns each template's flag into an update statement and hands the list over as one batch.
 */
#include "admin/ReportRights.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

namespace admin {

std::vector<std::string> ReportRightStatements(const std::vector<std::pair<std::string, bool>>& templates) {
    std::vector<std::string> statements;
    for (const auto& [id, allowed] : templates) {
        // QX marks a refusal, so the flag is stored inverted: an allowed template gets 0, another
        // gets 1.
        statements.push_back(std::string("update at01 set qx=") + (allowed ? "0" : "1") +
                             " where tid=" + SqlQuoteText(id));
    }
    return statements;
}

bool StoreReportRights(CDataAccess& db, const std::vector<std::pair<std::string, bool>>& templates) {
    return db.ExecuteBatch(ReportRightStatements(templates));
}

} // namespace admin
