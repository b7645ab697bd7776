/*
 * Lets the import dialog look into a report file. Each reading function opens the file through its
 * own local DataFileReader, so no connection outlives a call. The nodes read are then searched in
 * memory for the root, whose id EarlierReceivingUnit looks up in the system database.
 */
#include "admin/ReportFile.h"

#include "admin/DataFile.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/tree/OrgNodeLoader.h"

namespace admin {

// The list is emptied first and filled only on success, so after false it holds no nodes of an
// earlier file.
bool ReadReportFileNodes(const std::string& path, std::vector<std::unique_ptr<OrgNode>>& nodes, std::string& message) {
    nodes.clear();
    DataFileReader reader;
    if (!reader.Open(path, false)) {
        message = reader.GetError() == kNewerFile ? kNewerFile : kReportFileUnreadable;
        return false;
    }
    auto outline = OrgNodeLoader::LoadOutline(reader.Database(), "select ID,MC,PID,LX from AD01  order by PID,XH,MC");
    if (!outline) {
        message = kReportFileUnreadable;
        return false;
    }
    if (outline->empty()) {
        message = kReportFileEmpty;
        return false;
    }
    nodes = std::move(*outline);
    return true;
}

// Opening comes before the test for an empty list, so an unreadable file gives nothing even
// without ids.
std::optional<int> CountFileIds(const std::string& path, const std::vector<std::string>& ids) {
    DataFileReader reader;
    if (!reader.Open(path, false)) {
        return std::nullopt;
    }
    // An empty list would leave "in ()", which is not valid SQL.
    if (ids.empty()) {
        return 0;
    }
    return CFuncString::StringToInt(
        reader.Database().QueryValue("select count(*) from ad01 where id in (" + SqlQuotedList(ids) + ")"));
}

// The node stays owned by the list, so the pointer is good only while the list keeps it.
const OrgNode* FindFileRoot(const std::vector<std::unique_ptr<OrgNode>>& nodes) {
    for (const auto& node : nodes) {
        if (node->PID.empty()) {
            return node.get();
        }
    }
    return nullptr;
}

// Counting first keeps two answers apart: nothing when the root has no row, an empty text when its
// row has no parent.
std::optional<std::string> EarlierReceivingUnit(CDataAccess& db, const std::string& rootId) {
    if (db.QueryValue("select count(*) from ad01 where id=" + SqlQuoteText(rootId)) != "1") {
        return std::nullopt;
    }
    return db.QueryValue("select pid from ad01 where id=" + SqlQuoteText(rootId));
}

} // namespace admin
