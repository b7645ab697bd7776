#pragma once

#include "org/tree/OrgNode.h"

#include <memory>
#include <string>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// Records of AD01 that hang below no unit of the tree, with the question that offers their deletion and
// the statements that delete them with their archives and attachments.
class GarbageRows {
public:
    explicit GarbageRows(const std::vector<std::unique_ptr<OrgNode>>& garbage);

    bool IsEmpty() const { return m_count == 0; }
    int Count() const { return m_count; }
    // The names joined by ",".
    const std::string& Names() const { return m_names; }
    // "系统检测到有 N 条垃圾数据，是否删除垃圾数据？\r\n列表：" + the names.
    std::string Question() const;
    // The three deletions, every id quoted as an SQL text.
    std::vector<std::string> DeleteStatements() const;
    // Runs them as one batch: false when the database refused, nothing deleted and the cause in its error text.
    [[nodiscard]] bool Delete(CDataAccess& db, ui::WorkMonitor& monitor) const;
    static std::string FailureText(const std::string& databaseError);

private:
    int m_count = 0;
    std::string m_names;
    std::vector<std::string> m_ids;
};
