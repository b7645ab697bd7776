#pragma once

#include "org/tree/OrgNode.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;

// What the report-data import dialog reads of a report file before the import: its units and persons,
// whether a chosen receiving unit lies inside it, and where its root was received before. The file is
// read as it stands (no upgrade) and closed again at once.
namespace admin {

inline constexpr const char* kReportFileUnreadable = "导入上报文件读取库失败！";
inline constexpr const char* kReportFileEmpty = "上报文件里面为空！";

// The file's AD01 rows (ID, MC, PID, LX) in the order of parent, order number and name. False with the
// message: kReportFileUnreadable (or kNewerFile for a file of a later program), kReportFileEmpty.
bool ReadReportFileNodes(const std::string& path, std::vector<std::unique_ptr<OrgNode>>& nodes, std::string& message);

// How many of the ids are AD01 rows of the file; nothing when the file cannot be read.
std::optional<int> CountFileIds(const std::string& path, const std::vector<std::string>& ids);

// The first node without a parent: the file's root; null when there is none.
const OrgNode* FindFileRoot(const std::vector<std::unique_ptr<OrgNode>>& nodes);

// The unit that received the file's root in an earlier import (the root's parent here), when the root is
// a row of the system database; nothing when it came never before.
std::optional<std::string> EarlierReceivingUnit(CDataAccess& db, const std::string& rootId);

} // namespace admin
