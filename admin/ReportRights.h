#pragma once

#include <string>
#include <utility>
#include <vector>

class CDataAccess;

// Which templates a reporting client may fill in: AT01.QX 0 (it may) or 1 (it may not), per template.
namespace admin {

// One statement per template, in list order: "update at01 set qx=0 where tid='...'" for an allowed
// template, qx=1 for another; run as one batch.
std::vector<std::string> ReportRightStatements(const std::vector<std::pair<std::string, bool>>& templates);

// Stores the rights as one batch: false when the database refused, no right changed and the cause in its error text.
[[nodiscard]] bool StoreReportRights(CDataAccess& db, const std::vector<std::pair<std::string, bool>>& templates);

} // namespace admin
